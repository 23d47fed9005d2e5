/*
 * Turns note callbacks from an instrument into calls on a pool of voices, and renders audio
 * between the MIDI events that cause them. Rendering feeds each event to the instrument, which
 * calls back into the note handlers here, so a note starts or changes between two sub-blocks. A
 * voice is matched to later changes by the identity of the note stored in it, so that note is
 * written before the voice is told anything. Start order, kept as a counter value in each voice,
 * decides which voice is stolen.
 */
#include "QXVMPESynthesiser.h"

QXVMPESynthesiser::QXVMPESynthesiser(QXVMPEInstrument& mpeInstrument) : instrument(mpeInstrument)
{
    // Room for the whole pool is taken here, so adding voices up to the limit never moves the
    // vector's storage.
    voices.reserve(static_cast<size_t>(maxVoices));
    // Takes one of the instrument's maxListeners places until the destructor gives it back.
    instrument.addListener(this);
}

QXVMPESynthesiser::~QXVMPESynthesiser()
{
    // Runs before the members are destroyed, so no callback can reach voices that are gone.
    instrument.removeListener(this);
}

bool QXVMPESynthesiser::addVoice(std::unique_ptr<QXVMPESynthesiserVoice> voice)
{
    // The limit also bounds stealOrder, which has maxVoices slots and is indexed by voice count.
    if (voice == nullptr || getNumVoices() >= maxVoices)
    {
        jassertfalse;
        return false;
    }
    // The rate is 0 until setCurrentPlaybackSampleRate is called, which then passes the new one to
    // the voices already added.
    voice->setCurrentSampleRate(sampleRate);
    voices.push_back(std::move(voice));
    return true;
}

QXVMPESynthesiserVoice* QXVMPESynthesiser::getVoice(int index) const noexcept
{
    return index >= 0 && index < getNumVoices() ? voices[static_cast<size_t>(index)].get() : nullptr;
}

void QXVMPESynthesiser::setMinimumRenderingSubdivisionSize(int numSamples, bool shouldBeStrict) noexcept
{
    // With a size of 0, an event at the current position would pass the test in renderNextBlock
    // and ask for an empty sub-block.
    minimumSubBlockSize = juce::jmax(1, numSamples);
    subBlockSubdivisionIsStrict = shouldBeStrict;
}

//==============================================================================
void QXVMPESynthesiser::startVoice(QXVMPESynthesiserVoice& voice, const juce::MPENote& note) noexcept
{
    // A stolen voice comes here still sounding: it gets noteStarted with no noteStopped before it.
    voice.setPlayingNote(note);
    // A lower value means an older note; findVoiceToSteal sorts by it.
    voice.noteOnTime = lastNoteOnCounter++;
    voice.noteStarted();
}

void QXVMPESynthesiser::stopVoice(QXVMPESynthesiserVoice& voice, const juce::MPENote& note,
                                  bool allowTailOff) noexcept
{
    // Stored first, so that noteStopped can read the finished note's final state, such as its
    // release velocity.
    voice.setPlayingNote(note);
    voice.noteStopped(allowTailOff);
}

void QXVMPESynthesiser::noteAdded(juce::MPENote newNote)
{
    // With no voice to be had, the note is skipped and stays silent.
    if (auto* voice = findFreeVoice(newNote, shouldStealVoices))
        startVoice(*voice, newNote);
}

template <typename Change>
void QXVMPESynthesiser::updatePlayingVoices(const juce::MPENote& note, Change&& change) noexcept
{
    // Every active voice with the note's identity follows, a voice still
    // sounding the release of an earlier note on the same key included.
    for (auto& voice : voices)
    {
        if (voice->isCurrentlyPlayingNote(note))
        {
            voice->setPlayingNote(note);
            change(*voice);
        }
    }
}

void QXVMPESynthesiser::notePressureChanged(juce::MPENote changedNote)
{
    updatePlayingVoices(changedNote, [](QXVMPESynthesiserVoice& v) { v.notePressureChanged(); });
}

void QXVMPESynthesiser::notePitchbendChanged(juce::MPENote changedNote)
{
    updatePlayingVoices(changedNote, [](QXVMPESynthesiserVoice& v) { v.notePitchbendChanged(); });
}

void QXVMPESynthesiser::noteTimbreChanged(juce::MPENote changedNote)
{
    updatePlayingVoices(changedNote, [](QXVMPESynthesiserVoice& v) { v.noteTimbreChanged(); });
}

void QXVMPESynthesiser::noteKeyStateChanged(juce::MPENote changedNote)
{
    updatePlayingVoices(changedNote, [](QXVMPESynthesiserVoice& v) { v.noteKeyStateChanged(); });
}

void QXVMPESynthesiser::noteReleased(juce::MPENote finishedNote)
{
    // Counts down from size - 1 to 0; testing before the decrement keeps the unsigned index from
    // wrapping, also for an empty pool.
    for (auto i = voices.size(); i-- > 0;)
    {
        auto& voice = *voices[i];
        if (voice.isCurrentlyPlayingNote(finishedNote))
            stopVoice(voice, finishedNote, true);
    }
}

//==============================================================================
QXVMPESynthesiserVoice* QXVMPESynthesiser::findFreeVoice(juce::MPENote noteToFindVoiceFor,
                                                         bool stealIfNoneAvailable) const noexcept
{
    for (const auto& voice : voices)
        if (!voice->isActive())
            return voice.get();
    return stealIfNoneAvailable ? findVoiceToSteal(noteToFindVoiceFor) : nullptr;
}

QXVMPESynthesiserVoice* QXVMPESynthesiser::findVoiceToSteal(juce::MPENote noteToStealVoiceFor) const noexcept
{
    // Oldest notes go first; the lowest and the highest held notes (sustained
    // ones included, released ones not) are kept as long as anything else can go.
    QXVMPESynthesiserVoice* low = nullptr;
    QXVMPESynthesiserVoice* top = nullptr;

    // The voices by note-on time, oldest first (an insertion sort: no allocation).
    int count = 0;
    for (const auto& owned : voices)
    {
        auto* voice = owned.get();
        int position = count++;
        // Start times 7, 3, 5 become 7, then 3 7, then 3 5 7. Equal times keep their pool order.
        while (position > 0 && stealOrder[static_cast<size_t>(position - 1)]->noteOnTime > voice->noteOnTime)
        {
            stealOrder[static_cast<size_t>(position)] = stealOrder[static_cast<size_t>(position - 1)];
            --position;
        }
        stealOrder[static_cast<size_t>(position)] = voice;

        // Only voices that are not released compete for low and top, so a release tail is never
        // protected.
        if (!voice->isPlayingButReleased())
        {
            const int noteNumber = voice->getCurrentlyPlayingNote().initialNote;
            if (low == nullptr || noteNumber < low->getCurrentlyPlayingNote().initialNote)
                low = voice;
            if (top == nullptr || noteNumber > top->getCurrentlyPlayingNote().initialNote)
                top = voice;
        }
    }
    const auto ordered = [this, count](auto&& accept) noexcept -> QXVMPESynthesiserVoice*
    {
        for (int i = 0; i < count; ++i)
            if (accept(*stealOrder[static_cast<size_t>(i)]))
                return stealOrder[static_cast<size_t>(i)];
        // Also the result for an empty pool, where low and top are null too and the whole search
        // returns null.
        return nullptr;
    };

    // A single held note is protected as the lowest.
    if (top == low)
        top = nullptr;

    // The oldest voice playing the same note number is ideal.
    if (noteToStealVoiceFor.isValid())
        if (auto* voice = ordered(
                [&](const QXVMPESynthesiserVoice& v)
                { return v.getCurrentlyPlayingNote().initialNote == noteToStealVoiceFor.initialNote; }))
            return voice;

    // With 48, 60 and 72 held by keys and 64 arriving, 48 and 72 are protected and no number
    // matches, so the search falls through to 60.
    const auto unprotected = [&](const QXVMPESynthesiserVoice& v) { return &v != low && &v != top; };
    // The oldest released voice (no key down, no pedal holding it).
    if (auto* voice = ordered([&](const QXVMPESynthesiserVoice& v)
                              { return unprotected(v) && v.isPlayingButReleased(); }))
        return voice;
    // The oldest voice without a key down.
    if (auto* voice = ordered(
            [&](const QXVMPESynthesiserVoice& v)
            {
                // Released voices were taken by the search before, so this one finds notes held by
                // a pedal alone.
                const auto keyState = v.getCurrentlyPlayingNote().keyState;
                return unprotected(v) && keyState != juce::MPENote::keyDown &&
                       keyState != juce::MPENote::keyDownAndSustained;
            }))
        return voice;
    // The oldest voice that is not protected.
    if (auto* voice = ordered(unprotected))
        return voice;
    // Only protected voices are left: the higher one goes, keeping the bass.
    return top != nullptr ? top : low;
}

//==============================================================================
void QXVMPESynthesiser::setCurrentPlaybackSampleRate(double newRate) noexcept
{
    if (sampleRate != newRate)
    {
        // These releases allow a tail; turnOffAllVoices(false) below then stops the voices without
        // one, before they take the new rate.
        instrument.releaseAllNotes();
        sampleRate = newRate;
    }
    // Runs even when the rate is unchanged, so each call silences the voices.
    turnOffAllVoices(false);
    for (auto i = voices.size(); i-- > 0;)
        voices[i]->setCurrentSampleRate(newRate);
}

void QXVMPESynthesiser::turnOffAllVoices(bool allowTailOff) noexcept
{
    // The voices first (every voice, at once), then the instrument's notes.
    for (auto& voice : voices)
    {
        // Edited as a copy and written back, so noteStopped sees the key as off with a middling
        // release velocity. Inactive voices get the call too.
        auto note = voice->getCurrentlyPlayingNote();
        note.noteOffVelocity = juce::MPEValue::from7BitInt(64);
        note.keyState = juce::MPENote::off;
        voice->setPlayingNote(note);
        voice->noteStopped(allowTailOff);
    }
    instrument.releaseAllNotes();
}

void QXVMPESynthesiser::renderNextBlock(juce::AudioBuffer<float>& outputAudio,
                                        const juce::MidiBuffer& inputMidi, int startSample,
                                        int numSamples) noexcept
{
    int previous = startSample;
    const int end = startSample + numSamples;

    for (auto it = inputMidi.findNextSamplePosition(startSample); it != inputMidi.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= end)
            break;
        // True until something has been rendered in this block, so an early event can be placed
        // exactly.
        const bool smallBlockAllowed = previous == startSample && !subBlockSubdivisionIsStrict;
        const int blockSize = smallBlockAllowed ? 1 : minimumSubBlockSize;
        // From 0 with a minimum of 32, not strict, and events at 10, 20 and 60: 0 to 10 is
        // rendered, the event at 20 is short of 42 and is applied at 10, then 10 to 60 is
        // rendered. An event at the very start renders nothing first.
        if (event.samplePosition >= previous + blockSize)
        {
            renderNextSubBlock(outputAudio, previous, event.samplePosition - previous);
            previous = event.samplePosition;
        }
        instrument.processNextMidiEvent(event.data, event.numBytes);
    }

    // The remainder may be shorter than the minimum size.
    if (previous < end)
        renderNextSubBlock(outputAudio, previous, end - previous);
}

void QXVMPESynthesiser::renderNextSubBlock(juce::AudioBuffer<float>& outputAudio, int startSample,
                                           int numSamples) noexcept
{
    // Activity is checked for each sub-block, so a voice started by an event is heard from the
    // next one.
    for (auto& voice : voices)
        if (voice->isActive())
            voice->renderNextBlock(outputAudio, startSample, numSamples);
}
