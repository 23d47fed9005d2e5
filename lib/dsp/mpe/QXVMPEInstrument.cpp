/*
 * Turns MIDI channel messages into a fixed list of sounding MPE notes and tells the listeners
 * about each change. processNextMidiEvent decodes a message and calls the same methods an owner
 * can call directly; the zone layout decides which channels carry notes and which one is a zone's
 * master. Notes stand in the order they were played, oldest first, and the search for the newest
 * note and the choice of a note to drop both rest on that order. Last values and pedal flags are
 * kept per channel, so a new note can start from what arrived before it. Listeners are called
 * synchronously with a copy of the changed note, and a released note leaves the list after they
 * have heard of it.
 */
#include "QXVMPEInstrument.h"

#include <utility>

namespace
{
// Received low bytes have seven bits, so 0xff can't be mistaken for one.
constexpr juce::uint8 noLSBValueReceived = 0xff;

bool isChannel(int midiChannel) noexcept
{
    // Channels count from 1 and the per-channel arrays from 0, hence the channel - 1 at each
    // access. A channel outside 1..16 must be turned away before it is used as an index.
    return midiChannel >= 1 && midiChannel <= 16;
}

bool isKeyDown(const juce::MPENote& note) noexcept
{
    // A note held by the pedal alone (sustained) doesn't count: its key is up, so it no longer
    // receives its channel's expression.
    return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
}

void markReleased(juce::MPENote& note) noexcept
{
    // For notes that end without a note-off of their own; 64, the middle of the 7-bit range,
    // serves as their release velocity.
    note.keyState = juce::MPENote::off;
    note.noteOffVelocity = juce::MPEValue::from7BitInt(64);
}
} // namespace

QXVMPEInstrument::QXVMPEInstrument() noexcept
{
    lastPressureLowerBitReceivedOnChannel.fill(noLSBValueReceived);
    lastTimbreLowerBitReceivedOnChannel.fill(noLSBValueReceived);
    isMemberChannelSustained.fill(false);

    // Each dimension points at the note field it controls, which lets one set of update functions
    // serve all three. Those functions tell the dimensions apart by address, so they must be given
    // these member objects and not copies.
    pitchbendDimension.value = &juce::MPENote::pitchbend;
    pressureDimension.value = &juce::MPENote::pressure;
    timbreDimension.value = &juce::MPENote::timbre;

    // Pressure rests at its minimum, bend and timbre at their centre. noteOff and
    // initialValueForNewNote use the same neutral values, so the three places must agree.
    pressureDimension.lastValueReceivedOnChannel.fill(juce::MPEValue::minValue());
    pitchbendDimension.lastValueReceivedOnChannel.fill(juce::MPEValue::centreValue());
    timbreDimension.lastValueReceivedOnChannel.fill(juce::MPEValue::centreValue());
}

//==============================================================================
template <typename Call> void QXVMPEInstrument::callListeners(Call&& call) noexcept
{
    // Newest listener first, as the framework's listener lists call them.
    for (int i = numListeners; --i >= 0;)
        if (i < numListeners)
            call(*listeners[static_cast<size_t>(i)]);
}

void QXVMPEInstrument::addListener(Listener* listener) noexcept
{
    // A null pointer, a listener already in the list and one beyond maxListeners are ignored
    // without notice.
    if (listener == nullptr || numListeners >= maxListeners)
        return;
    for (int i = 0; i < numListeners; ++i)
        if (listeners[static_cast<size_t>(i)] == listener)
            return;
    listeners[static_cast<size_t>(numListeners++)] = listener;
}

void QXVMPEInstrument::removeListener(Listener* listener) noexcept
{
    for (int i = 0; i < numListeners; ++i)
    {
        if (listeners[static_cast<size_t>(i)] != listener)
            continue;
        // Closing the gap keeps the remaining listeners in order, and so the order in which they
        // are called.
        for (int j = i + 1; j < numListeners; ++j)
            listeners[static_cast<size_t>(j - 1)] = listeners[static_cast<size_t>(j)];
        listeners[static_cast<size_t>(--numListeners)] = nullptr;
        return;
    }
}

void QXVMPEInstrument::setZoneLayout(const juce::MPEZoneLayout& newLayout) noexcept
{
    // The notes end while the old layout still applies, since their channels may mean something
    // else in the new one. This happens even when the new layout equals the old; zoneLayoutChanged
    // is called just for a real difference.
    releaseAllNotes();
    if (zoneLayout != newLayout)
    {
        zoneLayout = newLayout;
        callListeners([](Listener& l) { l.zoneLayoutChanged(); });
    }
}

//==============================================================================
void QXVMPEInstrument::processNextMidiEvent(const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes <= 0)
        return;
    const int status = data[0];
    // Takes channel messages alone: a first byte below 0x80 is data without a status, and from
    // 0xf0 on the messages carry no channel.
    if (status < 0x80 || status >= 0xf0)
        return;
    // Data bytes keep their seven bits; a short message reads 0 for the bytes it lacks.
    const int d1 = numBytes > 1 ? (data[1] & 0x7f) : 0;
    const int d2 = numBytes > 2 ? (data[2] & 0x7f) : 0;
    const int channel = (status & 0x0f) + 1;
    const int type = status & 0xf0;

    if (type == 0xb0)
    {
        // Zone-layout and bend-range messages (RPN) reach the layout itself.
        zoneLayout.processNextMidiEvent(juce::MidiMessage(status, d1, d2));
    }

    switch (type)
    {
    case 0x90:
        // A note-on with velocity 0 is a note-off by MIDI convention. It has no release velocity,
        // so 64 is used.
        if (d2 == 0)
            noteOff(channel, d1, juce::MPEValue::from7BitInt(64));
        else
            noteOn(channel, d1, juce::MPEValue::from7BitInt(d2));
        break;
    case 0x80:
        noteOff(channel, d1, juce::MPEValue::from7BitInt(d2));
        break;
    case 0xb0:
        if (d1 == 121 || d1 == 123)
        {
            resetAllControllers(channel);
            break;
        }
        switch (d1)
        {
        case 64:
            sustainPedal(channel, d2 >= 64);
            break;
        case 66:
            sostenutoPedal(channel, d2 >= 64);
            break;
        case 70:
            handlePressureMSB(channel, d2);
            break;
        case 74:
            handleTimbreMSB(channel, d2);
            break;
        case 102:
            // The low byte is just stored; it takes effect with the next high byte (controller 70
            // for pressure, 74 for timbre). A sender must therefore send the low byte first.
            lastPressureLowerBitReceivedOnChannel[static_cast<size_t>(channel - 1)] =
                static_cast<juce::uint8>(d2);
            break;
        case 106:
            lastTimbreLowerBitReceivedOnChannel[static_cast<size_t>(channel - 1)] =
                static_cast<juce::uint8>(d2);
            break;
        default:
            break;
        }
        break;
    case 0xe0:
        // The low seven bits come first: d1 = 0 and d2 = 64 give 8192, the centre.
        pitchbend(channel, juce::MPEValue::from14BitInt(d1 | (d2 << 7)));
        break;
    case 0xd0:
        pressure(channel, juce::MPEValue::from7BitInt(d1));
        break;
    case 0xa0:
        // Pressure for a single key is taken on master channels; on a member channel the message
        // is dropped.
        if (isMasterChannel(channel))
            polyAftertouch(channel, d1, juce::MPEValue::from7BitInt(d2));
        break;
    default:
        break;
    }
}

void QXVMPEInstrument::resetAllControllers(int midiChannel) noexcept
{
    // All notes off or reset all controllers on a zone's master channel ends the zone's notes.
    if (!isMasterChannel(midiChannel))
        return;
    // The channel is known to be a master here, so anything but 1 means the upper zone. The loop
    // below runs backwards because releaseNote closes the gap it leaves, which would make a
    // forward loop skip notes.
    const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();
    for (int i = numNotes; --i >= 0;)
        if (zone.isUsing(notes[static_cast<size_t>(i)].midiChannel))
            releaseNote(i);
}

void QXVMPEInstrument::handlePressureMSB(int midiChannel, int value) noexcept
{
    // With a low byte on record the value has 14 bits: low 5 and high 64 give 5 + 8192 = 8197. The
    // low byte is kept and joins later high bytes too, until another one replaces it.
    const auto lsb = lastPressureLowerBitReceivedOnChannel[static_cast<size_t>(midiChannel - 1)];
    pressure(midiChannel, lsb == noLSBValueReceived ? juce::MPEValue::from7BitInt(value)
                                                    : juce::MPEValue::from14BitInt(lsb + (value << 7)));
}

void QXVMPEInstrument::handleTimbreMSB(int midiChannel, int value) noexcept
{
    const auto lsb = lastTimbreLowerBitReceivedOnChannel[static_cast<size_t>(midiChannel - 1)];
    timbre(midiChannel, lsb == noLSBValueReceived ? juce::MPEValue::from7BitInt(value)
                                                  : juce::MPEValue::from14BitInt(lsb + (value << 7)));
}

//==============================================================================
void QXVMPEInstrument::removeNote(int index) noexcept
{
    // Shifts the later notes down instead of moving the last one into the gap, which would break
    // the order of play. Pointers and indexes to the notes behind this one are off by one
    // afterwards.
    for (int i = index + 1; i < numNotes; ++i)
        notes[static_cast<size_t>(i - 1)] = notes[static_cast<size_t>(i)];
    notes[static_cast<size_t>(--numNotes)] = juce::MPENote();
}

void QXVMPEInstrument::releaseNote(int index) noexcept
{
    auto& note = notes[static_cast<size_t>(index)];
    markReleased(note);
    // The listeners get a copy while the note is still in the list, so a lookup from inside the
    // callback finds it, already marked off.
    const auto released = note;
    callListeners([&released](Listener& l) { l.noteReleased(released); });
    removeNote(index);
}

void QXVMPEInstrument::noteOn(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept
{
    if (!isChannel(midiChannel) || !isUsingChannel(midiChannel) || midiNoteNumber < 0 || midiNoteNumber > 127)
        return;

    // Built before an equal note is released below: while that note's key is down, the new one
    // starts from the neutral values. After the release it would pick up the channel's last ones
    // instead. With the sustain pedal down, the note starts as sustained too.
    juce::MPENote newNote(
        midiChannel, midiNoteNumber, velocity, initialValueForNewNote(midiChannel, pitchbendDimension),
        initialValueForNewNote(midiChannel, pressureDimension),
        initialValueForNewNote(midiChannel, timbreDimension),
        isMemberChannelSustained[static_cast<size_t>(midiChannel - 1)] ? juce::MPENote::keyDownAndSustained
                                                                       : juce::MPENote::keyDown);
    // A note on a channel of no active zone has no bend (the field has no default).
    newNote.totalPitchbendInSemitones = 0.0;
    updateNoteTotalPitchbend(newNote);

    // The same key on the same channel ends its earlier note first, even one held just by the
    // pedal. This keeps channel and note number unique in the list, which findNote relies on.
    if (auto* alreadyPlaying = findNote(midiChannel, midiNoteNumber))
        releaseNote(static_cast<int>(alreadyPlaying - notes.data()));

    if (numNotes == maxNotes)
    {
        // A full list gives up its oldest note, at index 0, and the counter records it. Relaxed
        // order is enough because the count guards no other data.
        overflowReleases.fetch_add(1, std::memory_order_relaxed);
        releaseNote(0);
    }
    notes[static_cast<size_t>(numNotes++)] = newNote;
    callListeners([&newNote](Listener& l) { l.noteAdded(newNote); });
}

void QXVMPEInstrument::noteOff(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept
{
    if (numNotes == 0 || !isChannel(midiChannel) || !isUsingChannel(midiChannel))
        return;
    auto* note = findNote(midiChannel, midiNoteNumber);
    if (note == nullptr)
        return;

    // With the pedal down the note sounds on as sustained until the pedal lifts; otherwise it ends
    // here.
    note->keyState =
        note->keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained : juce::MPENote::off;
    note->noteOffVelocity = velocity;

    // Asked after the key state has changed, so this note no longer counts as held. With no key
    // left down on the channel its last values return to neutral, and the next note doesn't
    // inherit the bend or pressure of this one.
    if (findLastNotePlayed(midiChannel) == nullptr)
    {
        const auto c = static_cast<size_t>(midiChannel - 1);
        pressureDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::minValue();
        pitchbendDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::centreValue();
        timbreDimension.lastValueReceivedOnChannel[c] = juce::MPEValue::centreValue();
    }

    const auto changed = *note;
    if (note->keyState == juce::MPENote::off)
    {
        callListeners([&changed](Listener& l) { l.noteReleased(changed); });
        // Removal comes last, because note points into the list and would refer to the following
        // note afterwards.
        removeNote(static_cast<int>(note - notes.data()));
    }
    else
    {
        callListeners([&changed](Listener& l) { l.noteKeyStateChanged(changed); });
    }
}

void QXVMPEInstrument::pitchbend(int midiChannel, juce::MPEValue value) noexcept
{
    updateDimension(midiChannel, pitchbendDimension, value);
}

void QXVMPEInstrument::pressure(int midiChannel, juce::MPEValue value) noexcept
{
    updateDimension(midiChannel, pressureDimension, value);
}

void QXVMPEInstrument::timbre(int midiChannel, juce::MPEValue value) noexcept
{
    updateDimension(midiChannel, timbreDimension, value);
}

void QXVMPEInstrument::polyAftertouch(int midiChannel, int midiNoteNumber, juce::MPEValue value) noexcept
{
    // Changes the note alone and not the channel's last pressure, so later notes don't start from
    // it. An equal value is not reported.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[static_cast<size_t>(i)];
        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber && note.pressure != value)
        {
            note.pressure = value;
            dimensionChanged(note, pressureDimension);
        }
    }
}

void QXVMPEInstrument::sustainPedal(int midiChannel, bool isDown) noexcept
{
    handleSustainOrSostenuto(midiChannel, isDown, false);
}

void QXVMPEInstrument::sostenutoPedal(int midiChannel, bool isDown) noexcept
{
    handleSustainOrSostenuto(midiChannel, isDown, true);
}

void QXVMPEInstrument::releaseAllNotes() noexcept
{
    // Reports the notes newest first while the list keeps its full length, then clears it in one
    // go. Last values and pedal flags stay as they are.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[static_cast<size_t>(i)];
        markReleased(note);
        const auto released = note;
        callListeners([&released](Listener& l) { l.noteReleased(released); });
    }
    for (int i = 0; i < numNotes; ++i)
        notes[static_cast<size_t>(i)] = juce::MPENote();
    numNotes = 0;
}

//==============================================================================
juce::MPEValue QXVMPEInstrument::initialValueForNewNote(int midiChannel,
                                                        const Dimension& dimension) const noexcept
{
    // A second note on a channel that holds a note starts from the neutral
    // values: the channel's last values belong to the note held.
    if (findLastNotePlayed(midiChannel) != nullptr)
        return &dimension == &pressureDimension ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();
    // With no key down, the note takes what the channel received last. A bend sent just before its
    // note-on therefore shapes the note from the start.
    return dimension.lastValueReceivedOnChannel[static_cast<size_t>(midiChannel - 1)];
}

void QXVMPEInstrument::updateDimension(int midiChannel, Dimension& dimension, juce::MPEValue value) noexcept
{
    if (!isChannel(midiChannel))
        return;
    // Stored first and even with no note sounding: the next note starts from it, and the master
    // branch below reads the new bend back from here through updateNoteTotalPitchbend.
    dimension.lastValueReceivedOnChannel[static_cast<size_t>(midiChannel - 1)] = value;
    if (numNotes == 0)
        return;
    if (isMemberChannel(midiChannel))
    {
        // A member channel's value goes to the newest note whose key is down. Older notes on the
        // channel and those held by the pedal keep theirs.
        if (auto* note = findLastNotePlayed(midiChannel))
            updateDimensionForNote(*note, dimension, value);
    }
    else if (isMasterChannel(midiChannel))
    {
        updateDimensionMaster(midiChannel == 1, dimension, value);
    }
}

void QXVMPEInstrument::updateDimensionMaster(bool isLowerZone, Dimension& dimension,
                                             juce::MPEValue value) noexcept
{
    const auto zone = isLowerZone ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();
    if (!zone.isActive())
        return;

    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[static_cast<size_t>(i)];
        if (!zone.isUsing(note.midiChannel))
            continue;
        if (&dimension == &pitchbendDimension)
        {
            // Master bend is added on top of the note's own bend, which stays untouched, so just
            // the total is renewed. Master pressure and timbre, in contrast, overwrite the note's
            // value.
            updateNoteTotalPitchbend(note);
            const auto changed = note;
            callListeners([&changed](Listener& l) { l.notePitchbendChanged(changed); });
        }
        else if (note.*dimension.value != value)
        {
            note.*dimension.value = value;
            dimensionChanged(note, dimension);
        }
    }
}

void QXVMPEInstrument::updateDimensionForNote(juce::MPENote& note, Dimension& dimension,
                                              juce::MPEValue value) noexcept
{
    if (note.*dimension.value == value)
        return;
    note.*dimension.value = value;
    // The total has to be renewed before the report, since listeners receive a copy of the note.
    if (&dimension == &pitchbendDimension)
        updateNoteTotalPitchbend(note);
    dimensionChanged(note, dimension);
}

void QXVMPEInstrument::dimensionChanged(const juce::MPENote& note, const Dimension& dimension) noexcept
{
    const auto changed = note;
    if (&dimension == &pressureDimension)
        callListeners([&changed](Listener& l) { l.notePressureChanged(changed); });
    else if (&dimension == &timbreDimension)
        callListeners([&changed](Listener& l) { l.noteTimbreChanged(changed); });
    else
        callListeners([&changed](Listener& l) { l.notePitchbendChanged(changed); });
}

void QXVMPEInstrument::updateNoteTotalPitchbend(juce::MPENote& note) const noexcept
{
    // The lower zone is tried first; the upper one is used when the lower is inactive or doesn't
    // hold the channel.
    auto zone = zoneLayout.getLowerZone();
    if (!zone.isActive() || !zone.isUsing(note.midiChannel))
    {
        const auto upper = zoneLayout.getUpperZone();
        if (!upper.isActive() || !upper.isUsing(note.midiChannel))
            return; // a note outside both zones keeps its bend
        zone = upper;
    }

    // A note on the master channel has no bend of its own and moves with the master bend alone.
    // With ranges of 48 and 2 semitones, a note bend of 0.5 and a master bend of -0.5 give 24 - 1
    // = 23.
    float perNote = 0.0f;
    if (zone.isUsingChannelAsMemberChannel(note.midiChannel))
        perNote = note.pitchbend.asSignedFloat() * static_cast<float>(zone.perNotePitchbendRange);
    const float master =
        pitchbendDimension.lastValueReceivedOnChannel[static_cast<size_t>(zone.getMasterChannel() - 1)]
            .asSignedFloat() *
        static_cast<float>(zone.masterPitchbendRange);
    note.totalPitchbendInSemitones = perNote + master;
}

void QXVMPEInstrument::handleSustainOrSostenuto(int midiChannel, bool isDown, bool isSostenuto) noexcept
{
    // Pedals count on a zone's master channel only.
    if (!isChannel(midiChannel) || !isMasterChannel(midiChannel))
        return;
    const auto zone = midiChannel == 1 ? zoneLayout.getLowerZone() : zoneLayout.getUpperZone();

    // Runs backwards because a note that ends is removed inside the loop.
    for (int i = numNotes; --i >= 0;)
    {
        auto& note = notes[static_cast<size_t>(i)];
        if (!zone.isUsing(note.midiChannel))
            continue;
        // Pedal down turns keyDown into keyDownAndSustained. Pedal up turns that back into
        // keyDown, and ends a note whose key is already up. Other notes of the zone keep their
        // state but are still reported below.
        if (note.keyState == juce::MPENote::keyDown && isDown)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && !isDown)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && !isDown)
            note.keyState = juce::MPENote::keyDown;

        const auto changed = note;
        if (note.keyState == juce::MPENote::off)
        {
            callListeners([&changed](Listener& l) { l.noteReleased(changed); });
            removeNote(i);
        }
        else
        {
            callListeners([&changed](Listener& l) { l.noteKeyStateChanged(changed); });
        }
    }

    // Sostenuto holds the notes present when it goes down and leaves later ones alone, so it sets
    // no flags for noteOn to read.
    if (isSostenuto)
        return;
    // Later notes read these flags in noteOn. The master channel gets one as well, since it can
    // carry notes too.
    isMemberChannelSustained[static_cast<size_t>(midiChannel - 1)] = isDown;
    // The lower zone's member channels count up from 2 and the upper zone's count down from 15, so
    // each needs its own loop direction: three members are 2, 3, 4 or 15, 14, 13.
    if (zone.isLowerZone())
    {
        for (int c = zone.getFirstMemberChannel(); c <= zone.getLastMemberChannel(); ++c)
            isMemberChannelSustained[static_cast<size_t>(c - 1)] = isDown;
    }
    else
    {
        for (int c = zone.getFirstMemberChannel(); c >= zone.getLastMemberChannel(); --c)
            isMemberChannelSustained[static_cast<size_t>(c - 1)] = isDown;
    }
}

//==============================================================================
bool QXVMPEInstrument::isMemberChannel(int midiChannel) const noexcept
{
    return zoneLayout.getLowerZone().isUsingChannelAsMemberChannel(midiChannel) ||
           zoneLayout.getUpperZone().isUsingChannelAsMemberChannel(midiChannel);
}

bool QXVMPEInstrument::isMasterChannel(int midiChannel) const noexcept
{
    const auto lower = zoneLayout.getLowerZone();
    const auto upper = zoneLayout.getUpperZone();
    // The active test is needed because an inactive zone still names a master channel.
    return (lower.isActive() && midiChannel == lower.getMasterChannel()) ||
           (upper.isActive() && midiChannel == upper.getMasterChannel());
}

bool QXVMPEInstrument::isUsingChannel(int midiChannel) const noexcept
{
    // Doesn't ask whether the zone is active, which is why updateNoteTotalPitchbend tests that
    // itself.
    return zoneLayout.getLowerZone().isUsing(midiChannel) || zoneLayout.getUpperZone().isUsing(midiChannel);
}

juce::MPENote* QXVMPEInstrument::findNote(int midiChannel, int midiNoteNumber) noexcept
{
    // The cast is sound because this overload runs on a non-const instrument; the search itself is
    // written once, in the const version.
    return const_cast<juce::MPENote*>(std::as_const(*this).findNote(midiChannel, midiNoteNumber));
}

const juce::MPENote* QXVMPEInstrument::findNote(int midiChannel, int midiNoteNumber) const noexcept
{
    // Finds the note in whatever key state it is, pedal-held ones included, unlike
    // findLastNotePlayed. The pointer holds until the list next changes.
    for (int i = 0; i < numNotes; ++i)
    {
        const auto& note = notes[static_cast<size_t>(i)];
        if (note.midiChannel == midiChannel && note.initialNote == midiNoteNumber)
            return &note;
    }
    return nullptr;
}

const juce::MPENote* QXVMPEInstrument::findLastNotePlayed(int midiChannel) const noexcept
{
    // From the end, so the newest note whose key is still down wins. When that key goes up, an
    // older held note on the channel takes over the channel's expression.
    for (int i = numNotes; --i >= 0;)
    {
        const auto& note = notes[static_cast<size_t>(i)];
        if (note.midiChannel == midiChannel && isKeyDown(note))
            return &note;
    }
    return nullptr;
}

juce::MPENote* QXVMPEInstrument::findLastNotePlayed(int midiChannel) noexcept
{
    return const_cast<juce::MPENote*>(std::as_const(*this).findLastNotePlayed(midiChannel));
}

juce::MPENote QXVMPEInstrument::getNote(int index) const noexcept
{
    // An index out of range gives a default note. The result is a copy, so changing it doesn't
    // affect the list.
    return index >= 0 && index < numNotes ? notes[static_cast<size_t>(index)] : juce::MPENote();
}

juce::MPENote QXVMPEInstrument::getNote(int midiChannel, int midiNoteNumber) const noexcept
{
    const auto* note = findNote(midiChannel, midiNoteNumber);
    return note != nullptr ? *note : juce::MPENote();
}

juce::MPENote QXVMPEInstrument::getMostRecentNote(int midiChannel) const noexcept
{
    // Skips notes held by the pedal alone, so a channel that still sounds can yield a default note
    // here.
    const auto* note = findLastNotePlayed(midiChannel);
    return note != nullptr ? *note : juce::MPENote();
}
