/*
 * Samples travel from pushSamples through a ring of whole frames to readSamples, which averages
 * them into a drawable path. Each side moves its own ring position and reads the other's. prepare
 * and setViewerActive rework the shared state with the gate closed, and a push or read that cannot
 * enter the gate gives up. Nothing is queued until prepare has set a frame length and a viewer is
 * registered, in either order.
 */
#include "QXVOscilloscope.h"

#include <algorithm>
#include <cmath>

// The ring is made with the first viewer, at its largest size, so that a
// scope nobody has looked at holds no memory and later rates need none.
QXVOscilloscope::QXVOscilloscope() = default;

void QXVOscilloscope::prepare(double rate)
{
    // The negated comparison turns away NaN as well as zero and negative rates; the old frame
    // length then stays in force.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    // Ring capacity follows from the frame length, so positions kept from the old length could lie
    // outside the new capacity. The gate stays closed until both agree.
    gate.close();
    sampleRate.store(static_cast<int>(rate));
    const int length = static_cast<int>(baseFrameLength * rate / 44100.0);
    frameLength.store(std::clamp(length, 1, maxFrameLength), std::memory_order_release);
    clearRing();
    gate.reopen();
}

// Called with the gate closed. The two ring positions and positionInFrame must return to 0
// together, or frames would no longer begin at multiples of the frame length.
void QXVOscilloscope::clearRing() noexcept
{
    ring.clear();
    std::fill(frame.begin(), frame.end(), 0.0f);
    accumulator.fill(0.0f);
    accumulatedCount = 0;
    positionInFrame = 0;
    triggerHistory.fill(0.0f);
    readPosition.store(0, std::memory_order_release);
    writePosition.store(0, std::memory_order_release);
}

int QXVOscilloscope::getNumReady() const noexcept
{
    const int capacity = getRingCapacity();
    if (capacity <= 0)
        return 0;
    const int w = writePosition.load(std::memory_order_acquire);
    const int r = readPosition.load(std::memory_order_acquire);
    // After the writer wraps, the difference is negative: with capacity 8192, w = 100 and r = 6144
    // give 2148 points.
    return w >= r ? w - r : w - r + capacity;
}

void QXVOscilloscope::pushSamples(const float* left, const float* right, int numSamples) noexcept
{
    if (!viewerActive.load(std::memory_order_acquire) || left == nullptr || numSamples <= 0)
        return;
    if (!gate.enter())
        return;
    const int length = frameLength.load(std::memory_order_relaxed);
    if (length <= 0)
    {
        gate.leave();
        return;
    }
    if (right == nullptr)
        right = left;
    const int capacity = framesInRing * length;
    float* ringLeft = ring.getWritePointer(0);
    float* ringRight = ring.getWritePointer(1);
    int w = writePosition.load(std::memory_order_relaxed);
    // Loaded once for the block: the reader can only free more room meanwhile, so `ready` may
    // overstate the fill but never understate it.
    const int r = readPosition.load(std::memory_order_acquire);
    int ready = w >= r ? w - r : w - r + capacity;
    long long written = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        // Left samples fill the first half of the accumulator and right samples the second; a
        // point is their mean once samplesPerPoint have arrived.
        accumulator[static_cast<size_t>(accumulatedCount)] = left[i];
        accumulator[static_cast<size_t>(samplesPerPoint + accumulatedCount)] = right[i];
        if (++accumulatedCount < samplesPerPoint)
            continue;
        accumulatedCount = 0;
        float pointLeft = 0.0f, pointRight = 0.0f;
        for (int s = 0; s < samplesPerPoint; ++s)
        {
            pointLeft += accumulator[static_cast<size_t>(s)];
            pointRight += accumulator[static_cast<size_t>(samplesPerPoint + s)];
        }
        pointLeft /= static_cast<float>(samplesPerPoint);
        pointRight /= static_cast<float>(samplesPerPoint);
        const float mono = (pointLeft + pointRight) * 0.5f;

        // One slot stays empty, because a full ring would have equal positions and count as empty.
        // Points that find no room are dropped, and positionInFrame waits with w.
        if (ready < capacity - 1)
        {
            // A frame starts only at a rising crossing after two non-positive points.
            const bool frameStart = positionInFrame == 0;
            // Zeros pass this test, so silence still produces frames. Points of -0.2, -0.1, 0.3
            // start a frame at 0.3, and the next length - 1 stored points follow without a test.
            if (!frameStart || (triggerHistory[0] <= 0.0f && triggerHistory[1] <= 0.0f && mono >= 0.0f))
            {
                ringLeft[w] = pointLeft;
                ringRight[w] = pointRight;
                w = w + 1 == capacity ? 0 : w + 1;
                positionInFrame = positionInFrame + 1 == length ? 0 : positionInFrame + 1;
                ++ready;
                ++written;
            }
        }
        // The history also follows points that were not stored, so the trigger compares truly
        // neighbouring points.
        triggerHistory[0] = triggerHistory[1];
        triggerHistory[1] = mono;
    }
    // The release store comes after the samples, so a reader that sees the new position also sees
    // the points before it.
    writePosition.store(w, std::memory_order_release);
    if (written > 0)
        pointsWritten.fetch_add(written, std::memory_order_acq_rel);
    gate.leave();
}

void QXVOscilloscope::setViewerActive(juce::Component* viewer, bool showing)
{
    // The search keeps a viewer from being listed twice, which matters as this is called
    // repeatedly and one erase must remove it.
    const auto found = std::find(viewers.begin(), viewers.end(), viewer);
    if (showing && found == viewers.end() && viewer != nullptr)
        viewers.push_back(viewer);
    else if (!showing && found != viewers.end())
        viewers.erase(found);

    if (viewers.empty())
    {
        viewerActive.store(false, std::memory_order_release);
        return;
    }
    if (!viewerActive.load(std::memory_order_acquire))
    {
        gate.close();
        if (ring.getNumSamples() == 0)
        {
            ring.setSize(2, framesInRing * maxFrameLength);
            frame.assign(static_cast<size_t>(maxFrameLength), 0.0f);
        }
        clearRing();
        gate.reopen();
        // Set last, so a push that sees the flag finds the ring allocated and cleared.
        viewerActive.store(true, std::memory_order_release);
    }
}

void QXVOscilloscope::readSamples(juce::Rectangle<int> area)
{
    if (!gate.enter())
        return;
    const int length = frameLength.load(std::memory_order_acquire);
    // This also covers a ring not yet allocated: both positions are then 0, and the read ends
    // before touching its pointers.
    if (length <= 0 || getNumReady() < length)
    {
        gate.leave();
        return;
    }
    const int capacity = framesInRing * length;
    const int r = readPosition.load(std::memory_order_relaxed);
    const int first = std::min(length, capacity - r);
    const float* ringLeft = ring.getReadPointer(0);
    const float* ringRight = ring.getReadPointer(1);
    for (int i = 0; i < first; ++i)
        frame[static_cast<size_t>(i)] = (ringLeft[r + i] + ringRight[r + i]) * 0.5f;
    for (int i = first; i < length; ++i)
        frame[static_cast<size_t>(i)] = (ringLeft[i - first] + ringRight[i - first]) * 0.5f;
    // Moving by whole frames keeps the position at a frame start: for a length of 2048 it runs 0,
    // 2048, 4096, 6144, 0. Storing it after the copy keeps the writer off these points until then.
    readPosition.store((r + length) % capacity, std::memory_order_release);
    gate.leave();

    const int width = area.getWidth();
    const int steps = std::max(1, segmentsPerPixel);
    if (width <= 0)
        return;
    // A length of 2048 over 600 pixels with one step gives 3 points per segment; the last 248
    // points are not drawn.
    const int perSegment = length / (width * steps);
    if (perSegment < 1)
        return; // wider than the frame has points: nothing new

    path.clear();
    path.preallocateSpace(13 * width * steps);
    points.clear();
    points.reserve(static_cast<size_t>(width * steps));
    const float gain = displayGain.load(std::memory_order_relaxed);
    const auto top = static_cast<float>(area.getY());
    const auto height = static_cast<float>(area.getHeight());
    juce::Point<float> previous;
    int index = 0;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < steps; ++j)
        {
            float sum = 0.0f;
            for (int c = 0; c < perSegment; ++c)
                sum += frame[static_cast<size_t>(index + c)];
            const float v = sum / static_cast<float>(perSegment);
            // With a gain of 1, a value of 1 lands on the top edge, 0 in the middle and -1 on the
            // bottom edge.
            const juce::Point<float> point(static_cast<float>(i) +
                                               static_cast<float>(j) / static_cast<float>(steps),
                                           top + height * (1.0f - v * gain) * 0.5f);
            // Only the first point has x = 0; it has no predecessor, and a segment would start at
            // the origin.
            if (point.x != 0.0f)
                path.addLineSegment({previous, point}, 1.0f);
            points.push_back(point);
            previous = point;
            index += perSegment;
        }
}
