/*
 * Turns pushed stereo blocks into a spectrum outline that views can paint. pushSamples fills a
 * ring, the analysis thread takes overlapping windows from it in analyseOneWindow, and buildPath
 * publishes the result to the drawing calls. binLock guards the bin mapping and held peaks,
 * pathLock the finished outline, and the feed gate keeps the audio side out while the ring is
 * rebuilt or cleared. Viewers reported through setDisplayArea start and stop the thread.
 * QXVAnalyzerPair runs two analysers and feeds them in turn.
 */
#include "QXVFrequencyAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// One count per thread, shared by all analysers that lock on it.
thread_local long long locksTakenOnThisThread = 0;
// JUCE kills a thread by force if it has not ended within the time given to stopThread, so one
// analysis pass has to stay well below this.
constexpr int stopTimeoutMs = 1000;
} // namespace

void QXVFeedGate::close() noexcept
{
    // The flag falls before the count is watched: newcomers are turned away, and the wait lasts
    // only until those already inside have left. In the reverse order a block could enter after
    // the count had reached zero.
    open.store(false, std::memory_order_seq_cst);
    while (inside.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void QXVAnalyzerSampleFifo::setSizes(int newOverlap, int newWindowSize, int newFftSize)
{
    overlap = std::max(1, newOverlap);
    windowSize = newWindowSize;
    fftSize = newFftSize;
    hop = std::max(1, windowSize / overlap);
    workLength = 2 * fftSize;
    // A window and FFT of 4096 with overlap 3 give a hop of 1365 and a ring of 8192 + 4095 =
    // 12287. AbstractFifo keeps one slot free, so one sample less can wait.
    ringLength = workLength + overlap * hop;
    if (fifo == nullptr)
        fifo = std::make_unique<juce::AbstractFifo>(ringLength);
    else
        fifo->setTotalSize(ringLength);
    // Before the first allocate only the sizes change, which keeps an unviewed analyser small.
    if (ring.getNumSamples() > 0)
        allocate();
    clear();
}

void QXVAnalyzerSampleFifo::allocate()
{
    ring.setSize(2, ringLength, false, true, true);
}

void QXVAnalyzerSampleFifo::clear() noexcept
{
    ring.clear();
    if (fifo != nullptr)
        fifo->reset();
}

QXVFrequencyAnalyzer::ScopedLock::ScopedLock(juce::CriticalSection& l) : lock(l)
{
    lock.enter();
    ++locksTakenOnThisThread;
}

QXVFrequencyAnalyzer::ScopedLock::~ScopedLock()
{
    lock.exit();
}

long long QXVFrequencyAnalyzer::getLocksTakenOnThisThread() noexcept
{
    return locksTakenOnThisThread;
}

QXVFrequencyAnalyzer::QXVFrequencyAnalyzer() : juce::Thread("Analyzer")
{
    prepareAnalysis();
}

QXVFrequencyAnalyzer::~QXVFrequencyAnalyzer()
{
    // The thread has to end here, because run uses members that are destroyed before the
    // juce::Thread base. notify cuts short a wait in progress.
    analysing.store(false, std::memory_order_release);
    signalThreadShouldExit();
    notify();
    stopThread(stopTimeoutMs);
}

float QXVFrequencyAnalyzer::frequencyToX(float f, float lowest, float highest, float width, float k) noexcept
{
    const float span = highest - lowest;
    // Written as negations so that NaN is rejected along with empty or reversed ranges.
    if (!(span > 0.0f) || !(k > 0.0f))
        return 0.0f;
    const float t = (std::clamp(f, lowest, highest) - lowest) / span;
    // The scale makes the ends exact: t = 0 gives 0 and t = 1 gives log10(1000) / 3 = 1, the full
    // width. From 20 to 22000 Hz on 600 px, 2218 Hz has t = 0.1 and lands near x = 401.
    const double scale = k == 3.0f ? 999.0 : std::pow(10.0, static_cast<double>(k)) - 1.0;
    return static_cast<float>(width * std::log10(1.0 + scale * t) / k);
}

void QXVFrequencyAnalyzer::prepareAnalysis()
{
    // The window keeps its length in seconds, so 44.1 kHz gives 3763 samples. The FFT is the next
    // power of two within the orders QXVFFT supports. At least two samples are needed, as the Hann
    // formula divides by windowSize - 1.
    windowSize = std::max(2, static_cast<int>(std::lround(sampleRate * windowSeconds)));
    int size = 1;
    int order = 0;
    while (size < windowSize && order < QXVFFT::maxOrder)
    {
        size <<= 1;
        ++order;
    }
    fftOrder = std::max(order, QXVFFT::minOrder);
    fftSize = 1 << fftOrder;
    // If the largest order is still too short for the window, the window is cut to fit the FFT.
    windowSize = std::min(windowSize, fftSize);

    sampleFifo.setSizes(overlap, windowSize, fftSize);
    if (buffersMade)
        makeBuffers();

    spectralSlope.setNumBins(fftSize / 2 + 1);
    // This uses the rate the slope already holds; setSampleRate applies the new one after this
    // method returns.
    spectralSlope.setSlope(slopeDbPerOctave, slopeReference, spectralSlope.sampleRate);

    // At 48 kHz with 4096 points a bin is 11.72 Hz wide, so 22000 Hz needs 1878 bins. The Nyquist
    // bin is left out.
    numAnalysedBins =
        std::min(fftSize / 2, static_cast<int>(std::ceil(maxFrequency / (sampleRate / fftSize))));
    const ScopedLock bins(binLock);
    updateBinMapping();
    // Has to match numAnalysedBins, since the analysis indexes it by bin without a range check.
    // The peaks start again from zero.
    heldMagnitude.assign(static_cast<size_t>(numAnalysedBins), 0.0f);
}

void QXVFrequencyAnalyzer::makeBuffers()
{
    // Replaces memory that both the audio side and the analysis thread use, so the gate must be
    // closed and no analysis may be running.
    buffersMade = true;
    sampleFifo.allocate();
    sampleFifo.clear();
    window.assign(static_cast<size_t>(windowSize), 0.0f);
    double sum = 0.0;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (int i = 0; i < windowSize; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(twoPi * i / (windowSize - 1));
        window[static_cast<size_t>(i)] = static_cast<float>(w);
        sum += w;
    }
    // Scales the window to a mean of 1, which undoes the level lost to the taper. For 4096 samples
    // the factor is about 2. A two-sample window sums to 0 and is left unscaled.
    const float normalise = sum > 0.0 ? static_cast<float>(windowSize / sum) : 1.0f;
    for (auto& w : window)
        w *= normalise;

    if (fft == nullptr || fft->getOrder() != fftOrder)
        fft = std::make_unique<QXVFFT>(fftOrder);
    // The two extra floats make room for fftSize / 2 + 1 complex bins in place.
    for (auto& channel : work)
        channel.assign(static_cast<size_t>(fftSize) + 2, 0.0f);
}

void QXVFrequencyAnalyzer::updateBinMapping()
{
    // Call with binLock held. Neighbouring bins that round to the same pixel share one point,
    // placed at the first bin's x. Bins at 10.6, 11.2, 11.4 and 11.6 make a point at 10.6 with
    // three bins and another at 11.6. The counts add up to numAnalysedBins, which analyseOneWindow
    // relies on when it walks the bins.
    const float width = area.getWidth();
    pixelWidth = juce::roundToInt(width);
    pointX.clear();
    pointBinCount.clear();
    pointX.reserve(static_cast<size_t>(std::max(pixelWidth, 1)));
    pointBinCount.reserve(static_cast<size_t>(std::max(pixelWidth, 1)));
    long previousRounded = 0;
    for (int i = 0; i < numAnalysedBins; ++i)
    {
        const auto f = static_cast<float>(i * sampleRate / fftSize);
        const float x = frequencyToX(f, minFrequency, maxFrequency, width, curve);
        const long rounded = std::lround(x);
        // The first bin opens a point in any case, so back() has an element to refer to.
        if (i > 0 && rounded == previousRounded)
            ++pointBinCount.back();
        else
        {
            pointX.push_back(x);
            pointBinCount.push_back(1);
        }
        previousRounded = rounded;
    }
    // Old levels stay in their slots until the next analysis pass; added points start at 0.
    pointLevel.resize(pointX.size(), 0.0f);
}

void QXVFrequencyAnalyzer::setSampleRate(double newSampleRate)
{
    if (!(newSampleRate > 0.0) || !std::isfinite(newSampleRate))
        return;
    const bool wasRunning = juce::Thread::isThreadRunning();
    if (wasRunning)
        stopThread(stopTimeoutMs);
    // With the thread stopped and the gate closed nobody touches the ring, so it can be resized
    // and cleared. The gate opens again before the thread restarts.
    gate.close();
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        prepareAnalysis();
    }
    spectralSlope.setSlope(slopeDbPerOctave, slopeReference, sampleRate);
    sampleFifo.clear();
    gate.reopen();
    if (wasRunning)
        startThread();
}

void QXVFrequencyAnalyzer::setRange(float newMinFrequency, float newMaxFrequency)
{
    if (!(newMaxFrequency > newMinFrequency) || !(newMinFrequency >= 0.0f))
        return;
    // The gate can stay open here: pushSamples does not use the mapping or the range.
    const bool wasRunning = juce::Thread::isThreadRunning();
    if (wasRunning)
        stopThread(stopTimeoutMs);
    {
        const ScopedLock bins(binLock);
        minFrequency = newMinFrequency;
        maxFrequency = newMaxFrequency;
        curve = 3.0f;
        const int count =
            std::min(fftSize / 2, static_cast<int>(std::ceil(maxFrequency / (sampleRate / fftSize))));
        if (count != numAnalysedBins)
        {
            numAnalysedBins = count;
            updateBinMapping();
            heldMagnitude.assign(static_cast<size_t>(numAnalysedBins), 0.0f);
        }
    }
    if (wasRunning)
        startThread();
}

void QXVFrequencyAnalyzer::setSpectralSlope(float dbPerOctave, float referenceHz)
{
    // The analysis reads the slope's gains without a lock, so stopping the thread is what keeps it
    // from seeing them half changed.
    const bool wasRunning = juce::Thread::isThreadRunning();
    if (wasRunning)
        stopThread(stopTimeoutMs);
    slopeDbPerOctave = dbPerOctave;
    slopeReference = referenceHz;
    spectralSlope.setSlope(slopeDbPerOctave, slopeReference, sampleRate);
    if (wasRunning)
        startThread();
}

void QXVFrequencyAnalyzer::setDisplayArea(juce::Component* viewer, juce::Rectangle<int> newArea, bool visible)
{
    const auto asFloat = newArea.toFloat();
    // A hidden viewer's rectangle is ignored, so the empty one from removeViewer does not replace
    // the area. Among several visible viewers the last report counts.
    if (visible && asFloat != area)
    {
        const ScopedLock bins(binLock);
        area = asFloat;
        updateBinMapping();
    }
    const auto found = std::find(viewers.begin(), viewers.end(), viewer);
    if (visible && found == viewers.end() && viewer != nullptr)
        viewers.push_back(viewer);
    else if (!visible && found != viewers.end())
        viewers.erase(found);

    // Only the change between no viewer and some viewer acts; repeated reports from each frame
    // leave a running analysis alone.
    if (!viewers.empty() && !isAnalysing())
        startAnalysis();
    else if (viewers.empty() && isAnalysing())
        stopAnalysis();
}

void QXVFrequencyAnalyzer::removeViewer(juce::Component* viewer)
{
    setDisplayArea(viewer, {}, false);
}

void QXVFrequencyAnalyzer::startAnalysis()
{
    // The buffers must exist and old samples must be gone before analysing is set, because
    // pushSamples writes to the ring as soon as it sees the flag.
    gate.close();
    if (!buffersMade)
        makeBuffers();
    sampleFifo.clear();
    gate.reopen();
    analysing.store(true, std::memory_order_release);
    startThread();
}

void QXVFrequencyAnalyzer::stopAnalysis()
{
    analysing.store(false, std::memory_order_release);
    signalThreadShouldExit();
    notify();
    stopThread(stopTimeoutMs);
    // The outline is cleared after the thread has stopped; earlier, a last pass could publish a
    // new one.
    const ScopedLock outline(pathLock);
    path.clear();
}

void QXVFrequencyAnalyzer::pushSamples(const float* left, const float* right, int numSamples) noexcept
{
    // The gate comes last in the test, so an early return does not leave its count raised. A
    // refused enter has already undone its own increment.
    if (left == nullptr || numSamples <= 0 || !gate.enter())
        return;
    // A mono signal is written to both channels.
    if (right == nullptr)
        right = left;
    if (analysing.load(std::memory_order_acquire))
    {
        auto& fifo = *sampleFifo.fifo;
        const int count = std::min(numSamples, fifo.getFreeSpace());
        if (count > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            // The free space may wrap round the end of the ring. With a length of 12287 and the
            // write position at 12200, 256 samples split into 87 at the end and 169 at the start.
            fifo.prepareToWrite(count, start1, size1, start2, size2);
            auto& ring = sampleFifo.ring;
            float* l = ring.getWritePointer(0);
            float* r = ring.getWritePointer(1);
            std::copy(left, left + size1, l + start1);
            std::copy(right, right + size1, r + start1);
            std::copy(left + size1, left + size1 + size2, l + start2);
            std::copy(right + size1, right + size1 + size2, r + start2);
            // Published only after both copies, so the reader does not see unwritten samples.
            fifo.finishedWrite(size1 + size2);
            pushes.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    gate.leave();
}

void QXVFrequencyAnalyzer::run()
{
    // Half a hop in milliseconds, 14 for 1365 samples at 48 kHz. The thread waits only when no
    // full window is ready, so a backlog is worked off without pauses.
    const int waitMs = std::max(1, static_cast<int>(500.0 * sampleFifo.hop / sampleRate));
    while (!threadShouldExit())
        if (!analyseOneWindow())
            wait(waitMs);
}

bool QXVFrequencyAnalyzer::analyseOneWindow()
{
    auto& fifo = *sampleFifo.fifo;
    if (!buffersMade || fifo.getNumReady() < windowSize || fft == nullptr)
        return false;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Reads a whole window but later gives back only one hop, so the next pass sees the rest
    // again. That is how the windows overlap.
    fifo.prepareToRead(windowSize, start1, size1, start2, size2);
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* source = sampleFifo.ring.getReadPointer(channel);
        float* data = work[channel].data();
        std::copy(source + start1, source + start1 + size1, data);
        std::copy(source + start2, source + start2 + size2, data + size1);
    }
    const auto& gains = spectralSlope.gains;
    // Without a gain for each analysed bin the spectrum stays untilted.
    const bool tilted = gains.size() >= static_cast<size_t>(numAnalysedBins) && !gains.empty();
    for (auto& channel : work)
    {
        float* data = channel.data();
        // Clears the padding behind the window, where the previous pass left its in-place
        // spectrum.
        std::fill(data + windowSize, data + fftSize + 2, 0.0f);
        juce::FloatVectorOperations::multiply(data, window.data(), windowSize);
        fft->performForward(data);
        // Bin k's magnitude goes to float k; it reads floats 2k and 2k + 1, not yet overwritten.
        for (int k = 0; k < numAnalysedBins; ++k)
            data[k] = std::sqrt(data[2 * k] * data[2 * k] + data[2 * k + 1] * data[2 * k + 1]);
        if (tilted)
            juce::FloatVectorOperations::multiply(data, gains.data(), numAnalysedBins);
    }

    {
        const ScopedLock bins(binLock);
        const float* l = work[0].data();
        const float* r = work[1].data();
        for (int k = 0; k < numAnalysedBins; ++k)
        {
            auto& held = heldMagnitude[static_cast<size_t>(k)];
            // The louder channel counts. A rise shows at once, while a fall is limited to a factor
            // of 0.7 per pass, about 3.1 dB: after a peak of 1, silence gives 0.7, then 0.49.
            held = std::max(std::max(l[k], r[k]), peakDecay * held);
        }
        const float lowDb = minDb.load(std::memory_order_relaxed);
        const float highDb = maxDb.load(std::memory_order_relaxed);
        const float gain = displayGain.load(std::memory_order_relaxed);
        // Equal limits would otherwise divide by zero.
        const float range = highDb - lowDb != 0.0f ? highDb - lowDb : 1.0f;
        const float bottom = area.getBottom();
        int bin = 0;
        for (size_t m = 0; m < pointLevel.size(); ++m)
        {
            const int count = pointBinCount[m];
            float sum = 0.0f;
            for (int b = 0; b < count; ++b)
                sum += heldMagnitude[static_cast<size_t>(bin + b)];
            bin += count;
            const float level = sum / (static_cast<float>(count) * static_cast<float>(fftSize)) * gain;
            // Silence gives minus infinity, which the clamp turns into 6 dB below the lower limit,
            // just under the area.
            const float db = std::clamp(20.0f * std::log10(level), lowDb - 6.0f, highDb + 6.0f);
            // The lower limit maps to the bottom and the upper one to the top. From -80 to 12 dB,
            // -34 dB lies 46 / 92 of the height up, in the middle.
            pointLevel[m] = bottom - area.getHeight() * (db - lowDb) / range;
        }
        // Runs inside binLock and takes pathLock itself; code holding pathLock must therefore not
        // ask for binLock.
        buildPath();
    }
    hops.fetch_add(1, std::memory_order_acq_rel);
    // The window's first hop is given back only now, so that a caller who sees
    // the ring drained also sees the hop's outline.
    fifo.finishedRead(sampleFifo.hop);
    return true;
}

void QXVFrequencyAnalyzer::buildPath()
{
    building.clear();
    // With fewer than two points or a very narrow area an empty outline is published, and the
    // drawing calls return early.
    if (pointX.size() >= 2 && area.getWidth() >= 2.0f)
    {
        // The outline runs 2r beyond the sides and bottom, 24 px for a width of 600, so its
        // closing edges and their rounded corners fall outside the area. Point 0, which holds the
        // 0 Hz bin, is skipped.
        const float r = std::ceil(area.getWidth() / 50.0f);
        const float left = area.getX();
        const float right = area.getRight();
        const float bottom = area.getBottom();
        building.startNewSubPath(left - 2.0f * r, bottom + 2.0f * r);
        building.lineTo(left - 2.0f * r, pointLevel[1]);
        for (size_t m = 1; m < pointX.size(); ++m)
            building.lineTo(pointX[m], pointLevel[m]);
        building.lineTo(right + 2.0f * r, pointLevel.back());
        building.lineTo(right + 2.0f * r, bottom + 2.0f * r);
        building.closeSubPath();
        building = building.createPathWithRoundedCorners(r);
    }
    // The lock covers only the swap, so painting does not wait while the outline is built. The
    // previous outline moves to building and is cleared on the next pass.
    const ScopedLock outline(pathLock);
    path.swapWithPath(building);
}

void QXVFrequencyAnalyzer::drawSpectrum(juce::Graphics& g, juce::Colour colour)
{
    const ScopedLock outline(pathLock);
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The casts select withAlpha's 8-bit overload rather than the one taking a float from 0 to 1.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f,
                                           area.getY(), colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                           area.getBottom(), false));
    g.fillPath(path);
}

void QXVFrequencyAnalyzer::fillSpectrum(juce::Graphics& g, juce::Colour colour)
{
    const ScopedLock outline(pathLock);
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f,
                                           area.getY(), colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                           area.getBottom(), false));
    g.fillPath(path);
}

QXVFrequencyAnalyzer::Points QXVFrequencyAnalyzer::getPoints() const
{
    // One lock for all the copies keeps positions, levels and counts from the same mapping. Counts
    // of 1, 1 and 3 give first bins 0, 1 and 2.
    const ScopedLock bins(binLock);
    Points points;
    points.x = pointX;
    points.y = pointLevel;
    points.binCount = pointBinCount;
    int bin = 0;
    for (const int count : pointBinCount)
    {
        points.firstBin.push_back(bin);
        bin += count;
    }
    return points;
}

juce::Path QXVFrequencyAnalyzer::getPath() const
{
    const ScopedLock outline(pathLock);
    return path;
}

QXVAnalyzerPair::QXVAnalyzerPair(float lowest, float highest, float lowDb, float highDb)
    : minFrequency(lowest), maxFrequency(highest), minDb(lowDb), maxDb(highDb)
{
    for (auto* analyser : {&inputAnalyser, &outputAnalyser})
    {
        analyser->minDb = minDb;
        analyser->maxDb = maxDb;
        analyser->setRange(minFrequency, maxFrequency);
    }
}

void QXVAnalyzerPair::prepare(double sampleRate)
{
    for (auto* analyser : {&inputAnalyser, &outputAnalyser})
    {
        analyser->minDb = minDb;
        analyser->maxDb = maxDb;
        // The rate goes first because setRange derives its bin count from it.
        analyser->setSampleRate(sampleRate);
        analyser->setRange(minFrequency, maxFrequency);
    }
}

void QXVAnalyzerPair::feedInput(const float* left, const float* right, int numSamples) noexcept
{
    if (!feedInputNext)
        return;
    if (inputAnalyser.isAnalysing())
        inputAnalyser.pushSamples(left, right, numSamples);
    // The turn passes even when this analyser is idle. Calls alternate strictly, so a second
    // feedInput before a feedOutput is ignored and both sides see the same blocks.
    feedInputNext = false;
}

void QXVAnalyzerPair::feedOutput(const float* left, const float* right, int numSamples) noexcept
{
    if (feedInputNext)
        return;
    if (outputAnalyser.isAnalysing())
        outputAnalyser.pushSamples(left, right, numSamples);
    feedInputNext = true;
}

void QXVFrequencyAnalyzer::feedWithoutThread(bool on)
{
    if (on && !buffersMade && !juce::Thread::isThreadRunning())
    {
        // Makes the buffers behind a closed gate, as startAnalysis does, before feeding is
        // allowed.
        gate.close();
        makeBuffers();
        gate.reopen();
    }
    analysing.store(on && !juce::Thread::isThreadRunning(), std::memory_order_release);
}
