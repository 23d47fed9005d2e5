/*
 * Replaces held notes by a timed sequence of steps inside a MIDI block. process counts the
 * incoming notes, rebuilds the step pattern when the held set or a relevant setting changed, then
 * walks the block sample by sample, starting steps and ending notes whose gate ran out. Settings
 * must be passed in before process, which acts on the on and off changes they cause. The list of
 * sounding notes and its per-note counts must change together, since a note-off goes out only when
 * a note's count reaches zero. When switched off, it hands the held keys back as plain note-ons.
 */
#include "QXVArpeggiator.h"

#include "dsp/midi/QXVMidiBlock.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
std::uint8_t velocityByte(float velocity) noexcept
{
    const float scaled = std::round(velocity * 127.0f);
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 127.0f));
}

// Half away from zero, single precision, limited to 0..highest.
int roundedIndex(float value, int highest) noexcept
{
    return std::clamp(static_cast<int>(std::round(value)), 0, highest);
}
} // namespace

// The scale is kept by pointer and read at each pattern build, so it must outlive this object. The
// prepare call gives scratch a size before any caller sets one.
QXVArpeggiator::QXVArpeggiator(const QXVScale* scaleToUse) : scale(scaleToUse)
{
    jassert(scale != nullptr);
    random.setSeedRandomly();
    prepare(65536);
}

void QXVArpeggiator::prepare(int midiBytesPerBlock)
{
    scratch.ensureSize(static_cast<size_t>(std::max(midiBytesPerBlock, 1024)));
}

// Moves by whole octaves, rounding the number of octaves up, so the pitch class survives: -1
// becomes 11, -13 becomes 11 and 128 becomes 116.
int QXVArpeggiator::foldIntoRange(int note) noexcept
{
    if (note < 0)
        return note + 12 * ((-note + 11) / 12);
    if (note > 127)
        return note - 12 * ((note - 127 + 11) / 12);
    return note;
}

void QXVArpeggiator::setSettings(const Settings& newSettings) noexcept
{
    // Only settings that shape the pattern ask for a rebuild. The rhythm, gate and skip settings
    // are read live by process.
    if (newSettings.noteOrder != settings.noteOrder || newSettings.shift != settings.shift ||
        newSettings.extraRepeats != settings.extraRepeats || newSettings.stepOffset != settings.stepOffset ||
        newSettings.alternateShift != settings.alternateShift)
        regenerate = true;
    // Both flags describe the change between two calls, so call this once per process: a second
    // call with the same settings would erase a change not yet handled.
    turnedOn = newSettings.active && !previousActive;
    turnedOff = previousActive && !newSettings.active;
    previousActive = newSettings.active;
    settings = newSettings;
}

// Drops the sounding list without sending note-offs, so callers must first send them or queue them
// in silenceSet. A one-shot of 0 played out of 1 counts as unfinished.
void QXVArpeggiator::restartSequence() noexcept
{
    soundingCountTotal = 0;
    soundingPerNote.fill(0);
    oneShotPlayed = 0;
    oneShotLength = 1;
    rhythmIndex = 0;
    sampleCounter = 0;
    stepIndex = 0;
}

void QXVArpeggiator::reset() noexcept
{
    // The notes are queued before the list is cleared, and the next active process call sends
    // their note-offs at sample 0.
    for (int i = 0; i < soundingCountTotal; ++i)
        silenceSet.set(static_cast<size_t>(sounding[static_cast<size_t>(i)].note));
    restartSequence();
    const bool hasRhythm = settings.rhythm.size() > 0;
    stepLength = hasRhythm ? settings.rhythm.stepLength(0) : 1;
    gateLength = hasRhythm ? settings.rhythm.gateLength(0) : 0;
    regenerate = true;
}

// Clears the count of open note-ons per note and channel, so a later switch-off has no keys to
// send again.
void QXVArpeggiator::forgetInput() noexcept
{
    for (auto& channels : noteChannels)
        channels.fill(0);
}

void QXVArpeggiator::appendHeld(int index) noexcept
{
    // An index outside the held list or a full pattern is ignored.
    if (patternCount >= maxPatternSteps || index < 0 || index >= heldListCount)
        return;
    // The velocity is looked up by the played key, not by the snapped note. Two keys that snap to
    // one note remain two steps.
    const int note = heldList[static_cast<size_t>(index)];
    pattern[static_cast<size_t>(patternCount++)] = {scale->snapNoteToScale(note),
                                                    velocities[static_cast<size_t>(note)]};
}

// Builds the steps in three stages: order the held notes, repeat them with a scale shift, rotate
// the start. heldList ascends, so index 0 is the lowest note. The examples below list indices into
// it. An empty result stops process from starting steps.
void QXVArpeggiator::generatePattern(const QXVNoteBits& heldNotes) noexcept
{
    patternCount = 0;
    heldListCount = 0;
    for (int note = 0; note < 128; ++note)
        if (heldNotes.test(static_cast<size_t>(note)))
            heldList[static_cast<size_t>(heldListCount++)] = note;
    const int n = heldListCount;
    if (n == 0)
    {
        regenerate = false;
        return;
    }

    switch (settings.noteOrder)
    {
    case 0: // Up
        for (int k = 0; k < n; ++k)
            appendHeld(k);
        break;
    case 1: // Down
        for (int k = n - 1; k >= 0; --k)
            appendHeld(k);
        break;
    // The end notes are not doubled at the turns: four notes give 0 1 2 3 2 1.
    case 2: // Up Down
        for (int k = 0; k < n; ++k)
            appendHeld(k);
        for (int k = n - 2; k >= 1; --k)
            appendHeld(k);
        break;
    case 3: // Down Up
        for (int k = n - 1; k >= 0; --k)
            appendHeld(k);
        for (int k = 1; k <= n - 2; ++k)
            appendHeld(k);
        break;
    // Alternates from both ends inwards: five notes give 0 4 1 3 2.
    case 4: // Converge
    {
        int low = 0, high = n - 1;
        for (int j = 0; j < n; ++j)
            appendHeld(j % 2 == 0 ? low++ : high--);
        break;
    }
    // Works outwards from the middle: five notes give 2 3 1 4 0, four give 2 1 3 0. The even
    // branch loops until patternCount reaches n, so the pattern must have room for every held
    // note.
    case 5: // Diverge
    {
        if (n % 2 == 1)
        {
            const int middle = (n - 1) / 2;
            appendHeld(middle);
            for (int d = 1; d <= middle; ++d)
            {
                appendHeld(middle + d);
                appendHeld(middle - d);
            }
        }
        else
        {
            const int middle = n / 2;
            appendHeld(middle);
            for (int d = 1; patternCount < n; ++d)
            {
                appendHeld(middle - d);
                if (patternCount < n)
                    appendHeld(middle + d);
            }
        }
        break;
    }
    // Returns to the lowest note between the others: four notes give 0 1 0 2 0 3.
    case 6: // Rooted
        for (int k = 0; k < n; ++k)
        {
            appendHeld(k);
            if (k > 0 && k < n - 1)
                appendHeld(0);
        }
        break;
    // Follows each lower note with the highest: four notes give 0 3 1 3 2 3. A single note needs
    // its own line, as the loop is then empty.
    case 7: // Pinky
        if (n == 1)
            appendHeld(0);
        for (int k = 0; k <= n - 2; ++k)
        {
            appendHeld(k);
            appendHeld(n - 1);
        }
        break;
    // Four notes give 1 0 2 1 3 2. A single note gives two equal steps.
    case 8: // Cascade
        for (int k = 0; k < std::max(n - 1, 1); ++k)
        {
            appendHeld((k + 1) % n);
            appendHeld(k);
        }
        break;
    // Four notes give 2 3 1 2 0 1, rising pairs that move downwards.
    case 9: // Rain
        if (n == 1)
            appendHeld(0);
        for (int i = n; i >= 2; --i)
        {
            appendHeld(i - 2);
            appendHeld(i - 1);
        }
        break;
    // The stride grows by one each step and wraps at n, then a second pass strides downwards: four
    // notes give 0 1 3 2 3 2 0 1. The strides need not reach every note; three notes give 0 1 0 1
    // 0 1.
    case 10: // Weave up
    {
        int t = 0;
        appendHeld(0);
        for (int j = 1; j < n; ++j)
            appendHeld(t = (t + j) % n);
        t = (t + n) % n;
        int u = (t + 1) % n;
        appendHeld(u);
        for (int j = 1; j < n; ++j)
            appendHeld(u = ((u - j) % n + n) % n);
        break;
    }
    // Strides downwards first, then upwards: four notes give 0 3 1 2 1 2 0 3.
    case 11: // Weave down
    {
        int t = 0;
        appendHeld(0);
        for (int j = 1; j < n; ++j)
            appendHeld(t = ((n + t - j) % n + n) % n);
        t = ((n + t - n) % n + n) % n;
        int u = ((n + t - 1) % n + n) % n;
        appendHeld(u);
        for (int j = 1; j < n; ++j)
            appendHeld(u = (u + j) % n);
        break;
    }
    // Interleaves two rising runs two apart: four notes give 0 2 1 3, five give 0 2 1 3 2 4. Below
    // five notes m is n, which keeps both runs inside the list.
    case 12: // Skip up
    {
        const int m = n < 5 ? n : 2 * n - 4;
        const int b = n < 3 ? 1 : 2;
        for (int p = 0; p < m; ++p)
            appendHeld(p % 2 == 0 ? p / 2 : b + p / 2);
        break;
    }
    // Five notes give 4 2 3 1 2 0, four give 3 1 2 0.
    case 13: // Skip down
    {
        const int m = n < 5 ? n : 2 * n - 4;
        const int c = n < 3 ? 0 : n - 3;
        for (int p = 0; p < m; ++p)
            appendHeld(p % 2 == 0 ? n - 1 - p / 2 : c - p / 2);
        break;
    }
    case 14: // Shuffle
    {
        for (int k = 0; k < n; ++k)
            appendHeld(k);
        std::mt19937 twister(static_cast<std::uint32_t>(random.nextInt()));
        // Each step swaps with one at or before it, so every note stays in the pattern exactly
        // once.
        for (int k = 1; k < patternCount; ++k)
        {
            std::uniform_int_distribution<int> pick(0, k);
            std::swap(pattern[static_cast<size_t>(k)], pattern[static_cast<size_t>(pick(twister))]);
        }
        break;
    }
    case 15: // Random
        // The draws are independent, so notes can repeat or be left out. Taking the remainder
        // before abs avoids the lowest integer, which has no positive counterpart.
        for (int k = 0; k < n; ++k)
            appendHeld(std::abs(random.nextInt() % n));
        break;
    case 16: // Rnd Low
        for (int k = 0; k < n; ++k)
        {
            const float x = random.nextFloat();
            // The cubic bends an even draw towards 0: x = 0.5 becomes 0.21875, which with nine
            // notes is 1.75 and gives index 2.
            appendHeld(roundedIndex((x + 0.75f * (x * x * x - x)) * static_cast<float>(n - 1), n - 1));
        }
        break;
    case 17: // Rnd Mid
        for (int k = 0; k < n; ++k)
        {
            const float x = random.nextFloat();
            const float s = random.nextBool() ? 0.5f : -0.5f;
            // The draw becomes a distance from the centre, and a coin toss picks the side. With
            // nine notes x = 0.5 gives 5.625 or 2.375, so index 6 or 2.
            appendHeld(
                roundedIndex((0.5f + s * (x + 0.25f * (x * x * x - x))) * static_cast<float>(n - 1), n - 1));
        }
        break;
    case 18: // Rnd High
        for (int k = 0; k < n; ++k)
        {
            const float x = random.nextFloat();
            const auto top = static_cast<float>(n - 1);
            // Measures the bent draw down from the top note: with nine notes x = 0.5 gives 8 - 2.5
            // = 5.5, so index 6.
            appendHeld(roundedIndex(top + (x + 0.5f * (x * x * x - x)) * (0.0f - top), n - 1));
        }
        break;
    default:
        break;
    }

    if (settings.extraRepeats > 0 && patternCount > 0)
    {
        const int copies = settings.extraRepeats + 1;
        const int base = patternCount;
        int count = 0;
        const auto shifted = [&](const Step& step, int copy)
        {
            // The product is taken in 64 bits and limited before the cast, so large settings
            // cannot overflow. Copy 0 has a shift of 0 degrees.
            const auto degrees =
                static_cast<int>(std::clamp<std::int64_t>(std::int64_t{copy} * settings.shift, -1000, 1000));
            return Step{foldIntoRange(scale->transposeByScaleDegrees(step.note, degrees)), step.velocity};
        };
        // For steps A B with one extra repeat, alternating gives A A' B B', otherwise A B A' B'.
        // Copies beyond maxPatternSteps are cut off.
        if (settings.alternateShift)
        {
            for (int e = 0; e < base; ++e)
                for (int copy = 0; copy < copies && count < maxPatternSteps; ++copy)
                    expansion[static_cast<size_t>(count++)] = shifted(pattern[static_cast<size_t>(e)], copy);
        }
        else
        {
            for (int copy = 0; copy < copies; ++copy)
                for (int e = 0; e < base && count < maxPatternSteps; ++e)
                    expansion[static_cast<size_t>(count++)] = shifted(pattern[static_cast<size_t>(e)], copy);
        }
        // The copies are collected in expansion because pattern is still being read as their
        // source.
        std::copy(expansion.begin(), expansion.begin() + count, pattern.begin());
        patternCount = count;
    }

    if (settings.stepOffset != 0 && patternCount >= 2)
    {
        // The offset counts steps of the expanded pattern and may be negative: with 4 steps, -1
        // becomes 3 and the last step comes first.
        const auto first =
            static_cast<int>((settings.stepOffset % patternCount + patternCount) % patternCount);
        std::rotate(pattern.begin(), pattern.begin() + first, pattern.begin() + patternCount);
    }
    regenerate = false;
}

// Records a note with its remaining samples. The list stays sorted by note, and soundingPerNote
// counts its entries, as one note can sound several times over. The caller adds the note-on
// afterwards, so a note-off sent here for lack of room comes first.
void QXVArpeggiator::addSounding(int note, std::int64_t samples, juce::MidiBuffer& midi, int sample) noexcept
{
    if (soundingCountTotal >= maxSoundingNotes)
    {
        // Full: the entry nearest its end is ended first.
        int nearest = 0;
        for (int i = 1; i < soundingCountTotal; ++i)
            if (sounding[static_cast<size_t>(i)].remaining < sounding[static_cast<size_t>(nearest)].remaining)
                nearest = i;
        const int ended = sounding[static_cast<size_t>(nearest)].note;
        std::copy(sounding.begin() + nearest + 1, sounding.begin() + soundingCountTotal,
                  sounding.begin() + nearest);
        --soundingCountTotal;
        if (--soundingPerNote[static_cast<size_t>(ended)] == 0)
            addNoteOffsOnAllChannels(midi, ended, sample);
    }
    // After the entries of lower or equal notes.
    int at = soundingCountTotal;
    while (at > 0 && sounding[static_cast<size_t>(at - 1)].note > note)
    {
        sounding[static_cast<size_t>(at)] = sounding[static_cast<size_t>(at - 1)];
        --at;
    }
    sounding[static_cast<size_t>(at)] = {note, samples};
    ++soundingCountTotal;
    ++soundingPerNote[static_cast<size_t>(note)];
}

void QXVArpeggiator::process(juce::MidiBuffer& midi, int numSamples, const QXVNoteBits& heldNotes,
                             const int* released, int numReleased) noexcept
{
    held = &heldNotes;
    const int heldCount = static_cast<int>(heldNotes.count());
    // The count reveals keys added or released; the mask reveals one key swapped for another at an
    // equal count.
    const bool heldChanged = heldCount != previousHeldCount || (heldNotes & ~heldSnapshot).any();
    bool anyNoteOn = false;
    int firstEventSample = -1;
    // Runs while the arpeggiator is off too, so velocities and open keys are known whenever it is
    // switched.
    for (const auto metadata : midi)
    {
        if (firstEventSample < 0)
            firstEventSample = metadata.samplePosition;
        if (metadata.numBytes < 3)
            continue;
        const int status = metadata.data[0];
        const int kind = status & 0xf0;
        const auto channel = static_cast<size_t>(status & 0x0f);
        const auto note = static_cast<size_t>(metadata.data[1] & 0x7f);
        const int velocity = metadata.data[2];
        if (kind == 0x90 && velocity > 0)
        {
            // The factor undoes the 127 in velocityByte: 100 is stored as about 0.7874 and comes
            // back as 100.
            velocities[note] = static_cast<float>(velocity) * 0.007874016f;
            if (noteChannels[note][channel] < 0xffff)
                ++noteChannels[note][channel];
            anyNoteOn = true;
        }
        else if ((kind == 0x80 || kind == 0x90) && noteChannels[note][channel] > 0)
            --noteChannels[note][channel];
    }
    // Saved before it is overwritten, as the code below has to tell a first key from an added one.
    const int oldHeldCount = previousHeldCount;
    heldSnapshot = heldNotes;
    previousHeldCount = heldCount;

    const auto& rhythm = settings.rhythm;
    const int rhythmCount = std::max(rhythm.size(), 1);
    const auto rhythmStep = [&](int r) -> std::int64_t
    { return r < rhythm.size() ? rhythm.stepLength(r) : 1; };
    const auto rhythmGate = [&](int r) -> std::int64_t
    { return r < rhythm.size() ? rhythm.gateLength(r) : 0; };

    if (settings.active)
    {
        if (heldChanged || regenerate)
        {
            generatePattern(heldNotes);
            const int count = patternCount;
            bool skipRest = false;
            if (heldChanged)
            {
                if (oldHeldCount == 0 && heldCount > 0)
                {
                    stepIndex = rhythmIndex = 0;
                    stepLength = rhythmStep(0);
                    gateLength = rhythmGate(0);
                    const std::int64_t p = std::max(firstEventSample, 0);
                    // Starts the counter so that it wraps near the block's first event: with a
                    // step of 6000 and p = 10 it starts at 5991, wraps after 9 samples and the
                    // first step falls on sample 9. For p of 0 or 1 it starts at 0 and the step
                    // falls on sample 0.
                    sampleCounter = stepLength - p + 1 < stepLength ? stepLength - p + 1 : 0;
                    if (count == 0)
                    {
                        oneShotPlayed = 0;
                        oneShotLength = 1;
                        stepIndex = rhythmIndex = 0;
                        skipRest = true;
                    }
                }
                else if (!settings.oneShot && (heldCount == 0 || numReleased > 0))
                {
                    stepIndex = rhythmIndex = 0;
                    gateLength = rhythmGate(0);
                }
            }
            if (!skipRest && count > 0)
            {
                if (settings.oneShot)
                {
                    const int oldPlayed = oneShotPlayed, oldLength = oneShotLength;
                    oneShotLength = count;
                    // A finished one-shot restarts only if more keys are held than before.
                    // Otherwise played and length both take the new count, so a change from 4
                    // steps to 6 does not set it going again.
                    if (oldPlayed >= oldLength)
                    {
                        if (heldCount > oldHeldCount)
                            oneShotPlayed = stepIndex = rhythmIndex = 0;
                        else
                            oneShotPlayed = stepIndex = count;
                    }
                    else if (stepIndex >= count)
                        oneShotPlayed = stepIndex = count;
                }
                else
                    stepIndex %= count;
            }
            else if (!skipRest)
            {
                oneShotPlayed = 0;
                oneShotLength = 1;
                stepIndex = rhythmIndex = 0;
                // The notes are not dropped but set to end, so the loop below sends their
                // note-offs at this block's first sample.
                if (oldHeldCount != 0)
                    for (int i = 0; i < soundingCountTotal; ++i)
                        sounding[static_cast<size_t>(i)].remaining = 0;
            }
        }

        // Any new note-on restarts a finished one-shot, even if the number of held keys did not
        // grow.
        if (settings.oneShot && oneShotPlayed >= oneShotLength && anyNoteOn)
            oneShotPlayed = stepIndex = rhythmIndex = 0;

        // Collected before removeNoteEvents works on the buffer. Keys already held at switch-on
        // are added because their note-ons went through while the arpeggiator was off.
        for (const auto metadata : midi)
            if (metadata.numBytes >= 3 && (metadata.data[0] & 0xf0) == 0x90 && metadata.data[2] > 0)
                silenceSet.set(static_cast<size_t>(metadata.data[1] & 0x7f));
        if (turnedOn)
            silenceSet |= heldNotes;

        removeNoteEvents(midi, scratch);

        for (int note = 0; note < 128; ++note)
            if (silenceSet.test(static_cast<size_t>(note)))
                addNoteOffsOnAllChannels(midi, note, 0);
        silenceSet.reset();

        // The order within a sample matters: start a step, age the notes, advance the counter. A
        // new note is aged in its own sample, so a length of 3 started at sample 10 ends at sample
        // 13.
        for (int i = 0; i < numSamples; ++i)
        {
            if (sampleCounter == 0 && patternCount > 0 &&
                (!settings.oneShot || oneShotPlayed < oneShotLength))
            {
                // The exchange takes a restart request once, and only where a step begins, so the
                // running step keeps its length.
                if (rhythmRestart.exchange(false, std::memory_order_acq_rel))
                    rhythmIndex = 0;
                // The rhythm may have become shorter since the index was stored. Lengths are read
                // here, so a new rhythm takes effect with the next step.
                const int r = rhythmIndex < rhythm.size() ? rhythmIndex : 0;
                gateLength = rhythmGate(r);
                stepLength = std::max<std::int64_t>(rhythmStep(r), 1);
                rhythmIndex = r + 1;
                // The draw is below 1, so a probability of 0 plays every step and 1 skips every
                // step. A skipped step still advances pattern and rhythm.
                const float x = random.nextFloat();
                if (settings.skipProbability <= x)
                {
                    const auto& step = pattern[static_cast<size_t>(stepIndex)];
                    const std::int64_t length =
                        std::max<std::int64_t>({gateLength, settings.shortestNote, 1});
                    addSounding(step.note, length, midi, i);
                    const std::uint8_t bytes[3] = {0x90, static_cast<std::uint8_t>(step.note & 0x7f),
                                                   velocityByte(step.velocity)};
                    midi.addEvent(bytes, 3, i);
                }
                ++stepIndex;
                // The random orders ask for a new draw after each pass. The flag is read at the
                // start of process, so further steps in this block still use the old pattern.
                if (stepIndex >= patternCount && settings.noteOrder >= 14 && settings.noteOrder <= 18)
                    regenerate = true;
                if (settings.oneShot && ++oneShotPlayed >= oneShotLength)
                    stepIndex = rhythmIndex = 0;
                stepIndex %= patternCount;
                rhythmIndex %= rhythmCount;
            }

            // Compacts the list in place and keeps its order. If a step repeats a note just as its
            // old entry ends, the new entry is already counted, so no note-off is sent and the
            // note is held over.
            int kept = 0;
            for (int k = 0; k < soundingCountTotal; ++k)
            {
                auto entry = sounding[static_cast<size_t>(k)];
                if (entry.remaining > 0)
                {
                    --entry.remaining;
                    sounding[static_cast<size_t>(kept++)] = entry;
                }
                else if (--soundingPerNote[static_cast<size_t>(entry.note)] == 0)
                    addNoteOffsOnAllChannels(midi, entry.note, i);
            }
            soundingCountTotal = kept;

            if (++sampleCounter >= stepLength)
                sampleCounter = 0;

            // Nothing sounds and no step can come in this block: jump to its end.
            if (soundingCountTotal == 0 && patternCount == 0)
                break;
        }
    }
    else if (turnedOff)
    {
        // Keys released in this block are left out of the hand-over, so they do not start sounding
        // again.
        QXVNoteBits releasedNow;
        for (int k = 0; k < numReleased; ++k)
            if (released[k] >= 0 && released[k] < 128)
                releasedNow.set(static_cast<size_t>(released[k]));
        for (int note = 0; note < 128; ++note)
        {
            const auto bit = static_cast<size_t>(note);
            if (!heldNotes.test(bit) || releasedNow.test(bit))
                continue;
            // Sends one note-on per open key press on its own channel, so each later release finds
            // its match. They go to sample 1, after the note-offs at sample 0.
            for (int channel = 0; channel < 16; ++channel)
                for (int k = 0; k < noteChannels[bit][static_cast<size_t>(channel)]; ++k)
                {
                    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0x90 + channel),
                                                   static_cast<std::uint8_t>(note),
                                                   velocityByte(velocities[bit])};
                    midi.addEvent(bytes, 3, 1);
                }
        }
        // Remembers the notes already ended, as one note can have several entries in the list.
        QXVNoteBits ended;
        for (int k = 0; k < soundingCountTotal; ++k)
        {
            const int note = sounding[static_cast<size_t>(k)].note;
            if (!heldNotes.test(static_cast<size_t>(note)) && !ended.test(static_cast<size_t>(note)))
            {
                ended.set(static_cast<size_t>(note));
                addNoteOffsOnAllChannels(midi, note, 0);
            }
        }
        for (int k = 0; k < numReleased; ++k)
            addNoteOffsOnAllChannels(midi, released[k], 0);
        silenceSet.reset();
        // Comes after the note-offs, as it empties the list they are taken from. The rebuild
        // request matters when the same keys are still held at the next switch-on, since no key
        // change would then trigger one.
        restartSequence();
        regenerate = true;
    }
    // The set belongs to the caller, so the pointer does not outlast the call.
    held = nullptr;
}
