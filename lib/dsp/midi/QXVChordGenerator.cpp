/*
 * Turns held keys into chords rooted on their scale-snapped notes and strums the chord notes out
 * one at a time. setSettings hands settings to process through three slots and a sequence number,
 * so neither side waits for the other. Within a block, process reads the input, strikes new
 * chords, revoices the active ones if settings changed, ends released ones, plays the strum queue
 * and writes the collected note-offs last. A count per note lets chords share a note, whose
 * note-off is due only when the last of them lets go. The settings are also saved to and restored
 * from a ValueTree with one child per scale degree.
 */
#include "QXVChordGenerator.h"

#include "core/QXVOutsideStateChanges.h"

#include "dsp/midi/QXVMidiBlock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr bool inNoteRange(int note) noexcept
{
    return note >= 0 && note <= 127;
}

// Pitch class of a note 0..127; -1 (no name) outside that range.
constexpr int noteName(int note) noexcept
{
    return inNoteRange(note) ? note % 12 : -1;
}

// Undoes the scaling by 1/127 done in process: byte 64 becomes about 0.504 and rounds back to 64,
// while 0.5 gives 63.5 and so 64. The limit comes before the cast because converting an
// out-of-range float to a byte is undefined.
std::uint8_t velocityByte(float velocity) noexcept
{
    const float scaled = std::nearbyint(velocity * 127.0f); // ties to even
    return static_cast<std::uint8_t>(juce::jlimit(0.0f, 127.0f, scaled));
}

// An int property of a settings child, limited to lowest..highest; missing,
// non-numeric or non-finite values read as 0.
int readLimitedInt(const juce::ValueTree& tree, const juce::Identifier& key, int lowest, int highest)
{
    const auto& value = tree.getProperty(key);
    if (value.isVoid() || value.isUndefined())
        return 0;
    const double number = value;
    if (!std::isfinite(number))
        return 0;
    // Limited while still a double, since casting a value too large for int is undefined. The cast
    // then cuts the fraction, so a flag stored as 0.5 reads as 0, which is off.
    return static_cast<int>(juce::jlimit(static_cast<double>(lowest), static_cast<double>(highest), number));
}

const juce::Identifier settingsType("CHORD_GEN_SETTINGS");
const juce::Identifier chordTypeKey("CHORD_TYPE");
const juce::Identifier voicingTypeKey("VOICING_TYPE");

// The fifteen flags in record order with their property names.
using Chord = QXVChordGenSettings::Chord;
const std::array<std::pair<const char*, bool Chord::*>, 15>& flagKeys()
{
    // Comparison, saving and restoring all walk this table, so a flag listed here takes part in
    // all three. The names are the stored property names: renaming one makes older saved trees
    // read that flag as off.
    static const std::array<std::pair<const char*, bool Chord::*>, 15> keys{{
        {"DROP_ROOT", &Chord::dropRoot},
        {"DROP_THIRD", &Chord::dropThird},
        {"DROP_FIFTH", &Chord::dropFifth},
        {"ADD_SEVENTH", &Chord::addSeventh},
        {"ADD_NINTH", &Chord::addNinth},
        {"ADD_ROOT_ABOVE", &Chord::addRootAbove},
        {"ADD_THIRD_ABOVE", &Chord::addThirdAbove},
        {"ADD_FIFTH_ABOVE", &Chord::addFifthAbove},
        {"ADD_SEVENTH_ABOVE", &Chord::addSeventhAbove},
        {"ADD_NINTH_ABOVE", &Chord::addNinthAbove},
        {"ADD_ROOT_BELOW", &Chord::addRootBelow},
        {"ADD_THIRD_BELOW", &Chord::addThirdBelow},
        {"ADD_FIFTH_BELOW", &Chord::addFifthBelow},
        {"ADD_SEVENTH_BELOW", &Chord::addSeventhBelow},
        {"ADD_NINTH_BELOW", &Chord::addNinthBelow},
    }};
    return keys;
}

// Pooled once per degree when first asked for: every save and restore names them all.
juce::Identifier chordChildType(int degree)
{
    // A function-local static is initialised once even when several threads arrive together.
    static const auto types = []
    {
        std::array<juce::Identifier, QXVChordGenSettings::numDegrees> pooled;
        for (int i = 0; i < QXVChordGenSettings::numDegrees; ++i)
            pooled[static_cast<size_t>(i)] = juce::Identifier("CHORD_" + juce::String(i));
        return pooled;
    }();
    if (degree >= 0 && degree < QXVChordGenSettings::numDegrees)
        return types[static_cast<size_t>(degree)];
    // A degree outside the table gets a name built on the spot instead of an index past the array.
    return juce::Identifier("CHORD_" + juce::String(degree));
}

// Base tones above the root of chord types 3..17 (types 0..2 follow the scale).
struct FixedType
{
    // Semitones above the root; only the first count entries are used, so the trailing 0 of a
    // three-tone row is filler and not a second root.
    int tones[4];
    int count;
    // Semitones above the root, read by voiceChord both for the added tones and for their octave
    // copies.
    int seventh, ninth;
};
// Indexed by chord type minus 3, so the row order is part of the saved format: stored type 12 must
// keep finding the tenth row.
constexpr FixedType fixedTypes[] = {
    {{0, 4, 7, 0}, 3, 11, 14},  // 3
    {{0, 3, 7, 0}, 3, 10, 14},  // 4
    {{0, 3, 6, 0}, 3, 9, 13},   // 5 (seventh and ninth depend on the options)
    {{0, 4, 8, 0}, 3, 10, 13},  // 6 (ninth depends on addSeventh)
    {{0, 2, 7, 0}, 3, 11, 14},  // 7
    {{0, 5, 7, 0}, 3, 11, 14},  // 8
    {{0, 1, 7, 0}, 3, 10, 13},  // 9
    {{0, 6, 7, 0}, 3, 11, 14},  // 10
    {{0, 4, 6, 0}, 3, 10, 14},  // 11
    {{0, 4, 7, 9}, 4, 11, 14},  // 12
    {{0, 3, 7, 9}, 4, 11, 13},  // 13 (ninth depends on addSeventh)
    {{0, 4, 7, 11}, 4, 11, 14}, // 14
    {{0, 3, 7, 10}, 4, 10, 13}, // 15
    {{0, 4, 7, 10}, 4, 10, 13}, // 16
    {{0, 3, 7, 11}, 4, 11, 14}, // 17
};
// Semitones above the root for types 0, 1 and 2 before snapping: type 1 on root 60 snaps 62 for
// its second tone.
constexpr int scaleTypeThirds[] = {4, 2, 5};
} // namespace

bool QXVChordGenSettings::Chord::operator==(const Chord& other) const noexcept
{
    if (chordType != other.chordType || voicingType != other.voicingType)
        return false;
    for (const auto& key : flagKeys())
        if (this->*key.second != other.*key.second)
            return false;
    return true;
}

juce::ValueTree QXVChordGenSettings::writeToValueTree(const QXVChordGenerator& generator)
{
    juce::ValueTree tree(settingsType);
    const auto& settings = generator.getSettings();
    for (int i = 0; i < numDegrees; ++i)
    {
        const auto& chord = settings.chords[static_cast<size_t>(i)];
        juce::ValueTree child(chordChildType(i));
        child.setProperty(chordTypeKey, chord.chordType, nullptr);
        child.setProperty(voicingTypeKey, chord.voicingType, nullptr);
        for (const auto& [name, flag] : flagKeys())
            child.setProperty(name, chord.*flag, nullptr);
        tree.addChild(child, i, nullptr);
    }
    return tree;
}

void QXVChordGenSettings::fromValueTree(QXVChordGenerator& generator, const juce::ValueTree& tree)
{
    QXVChordGenSettings settings;
    for (int i = 0; i < numDegrees; ++i)
    {
        // Looked up by name, so the order of the children does not matter. A missing child yields
        // an invalid tree whose properties all read as 0: chord type 0, voicing 0 and no flags.
        const auto child = tree.getChildWithName(chordChildType(i));
        auto& chord = settings.chords[static_cast<size_t>(i)];
        chord.chordType = readLimitedInt(child, chordTypeKey, 0, lastChordType);
        chord.voicingType = readLimitedInt(child, voicingTypeKey, 0, lastVoicingType);
        for (const auto& [name, flag] : flagKeys())
            chord.*flag = readLimitedInt(child, name, std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max()) != 0;
    }
    // Published once after all degrees are read, so process never voices from a half-restored set.
    generator.setSettings(settings);
}

QXVChordGenerator::QXVChordGenerator(const QXVScale* scaleToUse) : scale(scaleToUse)
{
    // The scale is held by pointer and read at every voicing, so it must outlive the generator.
    jassert(scale != nullptr);
    // Gives the scratch buffer room even before the owner calls prepare with its own size.
    prepare(65536);
}

void QXVChordGenerator::prepare(int midiBytesPerBlock)
{
    scratch.ensureSize(static_cast<size_t>(std::max(midiBytesPerBlock, 1024)));
}

void QXVChordGenerator::setSettings(const QXVChordGenSettings& newSettings) noexcept
{
    QXVOutsideStateChanges::note();
    // A separate copy for the writing side, because the slot written next is given away by the
    // exchange.
    messageSettings = newSettings;
    slots[static_cast<size_t>(writeSlot)] = newSettings;
    // Puts the filled slot in the middle, marked fresh, and takes the one that lay there. With
    // writer 0, middle 1 and reader 2, the middle becomes 0 and the writer gets 1, so the slot
    // being read is never written. The mask strips the flag from the index. Calls must not
    // overlap, as writeSlot and its slot have a single writer.
    writeSlot = middleSlot.exchange(writeSlot | freshFlag, std::memory_order_acq_rel) & 3;
    // Raised after the exchange, so whoever sees the new number also finds the new slot in the
    // middle.
    sequence.fetch_add(1, std::memory_order_release);
}

void QXVChordGenerator::takeNewSettings() noexcept
{
    // The reader's old slot goes back without the fresh flag, which marks the middle as already
    // taken.
    readSlot = middleSlot.exchange(readSlot, std::memory_order_acq_rel) & 3;
    chordSettings = slots[static_cast<size_t>(readSlot)];
}

int QXVChordGenerator::soundingCount(int note) const noexcept
{
    return inNoteRange(note) ? soundingChordNotes[static_cast<size_t>(note)] : 0;
}

bool QXVChordGenerator::anySounding() const noexcept
{
    // Notes still waiting in the strum queue count too, because queueNote counts them when they
    // are queued.
    return std::any_of(soundingChordNotes.begin(), soundingChordNotes.end(),
                       [](auto count) { return count > 0; });
}

void QXVChordGenerator::addChordTones(NoteList& notes, int root, int chordType) const noexcept
{
    // The root comes first, then the second and third tones; voiceChord relies on these positions.
    // A type outside the known range leaves the root alone.
    notes.add(root);
    if (chordType >= 0 && chordType <= 2)
    {
        notes.add(scale->snapNoteToScale(root + scaleTypeThirds[chordType]));
        notes.add(scale->snapNoteToScale(root + 7));
    }
    else if (chordType >= 3 && chordType <= QXVChordGenSettings::lastChordType)
    {
        const auto& type = fixedTypes[chordType - 3];
        for (int k = 1; k < type.count; ++k)
            notes.add(root + type.tones[k]);
    }
}

QXVNoteBits QXVChordGenerator::voiceChord(int a) const noexcept
{
    const int degree = scale->degreeOfNote(a);
    // The limit keeps the index valid whatever degree the scale reports.
    const auto& c = chordSettings.chords[static_cast<size_t>(juce::jlimit(0, 6, degree))];
    const int type = c.chordType;

    NoteList chordNotes;
    addChordTones(chordNotes, a, type);

    int s7 = a, s9 = a;
    if (type >= 0 && type <= 2)
    {
        s7 = scale->snapNoteToScale(a + 11);
        s9 = scale->snapNoteToScale(a + 14);
    }
    else if (type >= 3 && type <= QXVChordGenSettings::lastChordType)
    {
        s7 = a + fixedTypes[type - 3].seventh;
        s9 = a + fixedTypes[type - 3].ninth;
        // Here the added tones depend on each other. On root 60, type 5 gives 69 for the seventh
        // alone and 73 for the ninth alone, but 71 and 74 when both are on.
        if (type == 5)
        {
            s7 = a + (c.addNinth ? 11 : 9);
            s9 = a + (c.addSeventh ? 14 : 13);
        }
        else if (type == 6)
            s9 = a + (c.addSeventh ? 15 : 13);
        else if (type == 13)
            s9 = a + (c.addSeventh ? 14 : 13);
    }
    if (c.addSeventh)
        chordNotes.add(s7);
    if (c.addNinth)
        chordNotes.add(s9);
    // Taken before voicing, so the loops below work on the original tones and not on the notes
    // they append.
    const int n = chordNotes.count;
    auto& notes = chordNotes.notes;
    const auto shiftInRange = [&](int k, int by)
    {
        // A tone whose move would leave 0..127 stays where it was instead of being lost.
        const int moved = notes[static_cast<size_t>(k)] + by;
        if (inNoteRange(moved))
            notes[static_cast<size_t>(k)] = moved;
    };
    const auto appendInRange = [&](int note)
    {
        if (inNoteRange(note))
            chordNotes.add(note);
    };

    switch (c.voicingType)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        // Lowers the tones from this index on by an octave: voicing 2 turns 60, 64, 67, 71 into
        // 60, 64, 55, 59.
        for (int k = c.voicingType; k <= 4 && k < n; ++k)
            shiftInRange(k, -12);
        break;
    case 5:
        // Spreads the tones in reverse: 60, 64, 67 move by +12, 0 and -12 to 72, 64, 55.
        for (int k = 0; k < n; ++k)
            shiftInRange(k, 12 * (n - k - 2));
        break;
    case 6:
        // Spreads them upwards: 60, 64, 67 move by -12, 0 and +12 to 48, 64, 79.
        for (int k = 0; k < n; ++k)
            shiftInRange(k, 12 * (k - 1));
        break;
    case 7:
        // Keeps the chord and adds copies: 60, 64, 67 gain 72, 76 and 55.
        if (n >= 1)
            appendInRange(notes[0] + 12);
        if (n >= 2)
            appendInRange(notes[1] + 12);
        for (int k = 2; k < n; ++k)
            appendInRange(notes[static_cast<size_t>(k)] - 12 * (k - 1));
        break;
    case 8:
        // Added without a range check; the final loop leaves out whatever falls outside 0..127.
        chordNotes.add(scale->snapNoteToScale(a + 14));
        chordNotes.add(scale->snapNoteToScale(a - 17));
        chordNotes.add(scale->snapNoteToScale(a - 7));
        break;
    case 9:
        // Adds one copy per tone, each an octave further down from the top tone: 60, 64, 67 gain
        // 55, 40 and 24.
        for (int k = n - 1; k >= 0; --k)
            appendInRange(notes[static_cast<size_t>(k)] - 12 * (n - k));
        break;
    default:
        break;
    }

    // Built again because voicing may have moved the tones in chordNotes, while the drops and
    // octave adds need the unvoiced ones. Missing tones fall back to the root.
    NoteList base;
    addChordTones(base, a, type);
    const int r = base.notes[0];
    const int t3 = base.count > 1 ? base.notes[1] : r;
    const int t5 = base.count > 2 ? base.notes[2] : r;

    // Drops by note name, then the octave adds.
    const auto drop = [&](int tone)
    {
        // Matching by name removes the tone in every octave, and other tones of that name with it:
        // type 7 on root 60 has 62 as its third, so dropping it also removes an added ninth at 74.
        const int name = noteName(tone);
        int kept = 0;
        for (int k = 0; k < chordNotes.count; ++k)
            if (noteName(notes[static_cast<size_t>(k)]) != name)
                notes[static_cast<size_t>(kept++)] = notes[static_cast<size_t>(k)];
        chordNotes.count = kept;
    };
    if (c.dropRoot)
        drop(r);
    if (c.dropThird)
        drop(t3);
    if (c.dropFifth)
        drop(t5);

    // Applied after the drops, so a dropped root can return in one octave only: dropRoot with
    // addRootBelow on 60 leaves 48 as the only root. The seventh and ninth copies do not need
    // addSeventh or addNinth.
    const std::pair<bool, int> adds[] = {
        {c.addRootAbove, a + 12},     {c.addThirdAbove, t3 + 12}, {c.addFifthAbove, t5 + 12},
        {c.addSeventhAbove, s7 + 12}, {c.addNinthAbove, s9 + 12}, {c.addRootBelow, a - 12},
        {c.addThirdBelow, t3 - 12},   {c.addFifthBelow, t5 - 12}, {c.addSeventhBelow, s7 - 12},
        {c.addNinthBelow, s9 - 12},
    };
    for (const auto& [set, note] : adds)
        if (set)
            chordNotes.add(note);

    // The bit set merges duplicates, so a chord counts a note at most once, and releasing it takes
    // back exactly one count. The result may be empty.
    QXVNoteBits out;
    for (int k = 0; k < chordNotes.count; ++k)
        if (inNoteRange(notes[static_cast<size_t>(k)]))
            out.set(static_cast<size_t>(notes[static_cast<size_t>(k)]));
    return out;
}

void QXVChordGenerator::queueNote(int note, float velocity) noexcept
{
    // Makes the next queued note due at the first sample the strum loop handles, without waiting
    // out the previous step.
    strumPhase = 0;
    if (queueCount < strumQueueSize)
    {
        strumQueue[static_cast<size_t>((queueHead + queueCount) % strumQueueSize)] = {note, velocity};
        ++queueCount;
    }
    // Counted even when the queue is full and the note is not stored, so the later releaseNote
    // still finds its count.
    ++soundingChordNotes[static_cast<size_t>(note)];
}

void QXVChordGenerator::addPendingOff(int note) noexcept
{
    // The set keeps a note from being listed twice, which bounds the list at 128 entries.
    if (!inNoteRange(note) || pendingSet.test(static_cast<size_t>(note)))
        return;
    pendingSet.set(static_cast<size_t>(note));
    pendingOffs[static_cast<size_t>(pendingCount++)] = note;
}

void QXVChordGenerator::removePendingOff(int note) noexcept
{
    if (!pendingSet.test(static_cast<size_t>(note)))
        return;
    pendingSet.reset(static_cast<size_t>(note));
    int kept = 0;
    for (int i = 0; i < pendingCount; ++i)
        if (pendingOffs[static_cast<size_t>(i)] != note)
            pendingOffs[static_cast<size_t>(kept++)] = pendingOffs[static_cast<size_t>(i)];
    pendingCount = kept;
}

void QXVChordGenerator::removeFromQueue(int note) noexcept
{
    int kept = 0;
    for (int i = 0; i < queueCount; ++i)
    {
        const auto& entry = strumQueue[static_cast<size_t>((queueHead + i) % strumQueueSize)];
        // Closes the gaps in place and keeps the strum order. The write position never passes the
        // read position, so no unread entry is overwritten.
        if (entry.note != note)
            strumQueue[static_cast<size_t>((queueHead + kept++) % strumQueueSize)] = entry;
    }
    queueCount = kept;
}

void QXVChordGenerator::releaseNote(int note) noexcept
{
    auto& count = soundingChordNotes[static_cast<size_t>(note)];
    if (count > 0)
        --count;
    if (count > 0)
        return; // another chord holds it
    // The last holder is gone: what has been played needs a note-off, and what still waits in the
    // queue must not start afterwards.
    addPendingOff(note);
    removeFromQueue(note);
}

void QXVChordGenerator::reset() noexcept
{
    // The note-offs are collected before the counts are cleared, as the counts are the record of
    // what sounds. The next process call writes them, and keys still held then strike their chords
    // anew.
    for (int note = 0; note < 128; ++note)
        if (soundingChordNotes[static_cast<size_t>(note)] > 0)
            addPendingOff(note);
    soundingChordNotes.fill(0);
    for (auto& chord : chords)
        chord = {};
    queueHead = queueCount = 0;
}

void QXVChordGenerator::forgetInput() noexcept
{
    for (auto& channels : noteChannels)
        channels.fill(0);
}

void QXVChordGenerator::process(juce::MidiBuffer& midi, int numSamples, const QXVNoteBits& held,
                                const int* released, int numReleased) noexcept
{
    // The input's note-ons and note-offs: velocities and channels.
    for (const auto metadata : midi)
    {
        // Shorter messages carry no note and velocity bytes to read.
        if (metadata.numBytes < 3)
            continue;
        const int status = metadata.data[0];
        const int kind = status & 0xf0;
        const int channel = status & 0x0f;
        const auto note = static_cast<size_t>(metadata.data[1] & 0x7f);
        const int velocity = metadata.data[2];
        if (kind == 0x90 && velocity > 0)
        {
            velocities[note] = static_cast<float>(velocity) * (1.0f / 127.0f);
            auto& count = noteChannels[note][static_cast<size_t>(channel)];
            // Stops at the maximum, since wrapping to 0 would lose the record of the held key.
            if (count < std::numeric_limits<std::uint16_t>::max())
                ++count;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            auto& count = noteChannels[note][static_cast<size_t>(channel)];
            if (count > 0)
                --count;
        }
    }

    if (enabled)
    {
        // Must follow the loop above, which reads the very events removed here.
        removeNoteEvents(midi, scratch);
        // Read once and stored into taken at the end, so a change arriving meanwhile still differs
        // from taken in the next block.
        const auto seen = sequence.load(std::memory_order_acquire);
        const bool settingsChanged = seen != taken.load(std::memory_order_relaxed);
        // Without the flag check, a change already picked up could swap the older slot back in.
        // That happens when the writer has exchanged its slot but not yet raised the sequence: the
        // next block then sees a new number with nothing fresh.
        if (settingsChanged && (middleSlot.load(std::memory_order_acquire) & freshFlag) != 0)
            takeNewSettings();

        for (int g = 0; g < 128; ++g)
        {
            if (!held.test(static_cast<size_t>(g)))
                continue;
            const int h = scale->snapNoteToScale(g);
            const float v = velocities[static_cast<size_t>(g)];
            // The key is outside the scale, so its own pitch is to be silenced. This comes before
            // queueing, so that a chord containing that pitch can cancel the note-off.
            if (h != g)
                addPendingOff(g);
            if (!inNoteRange(h))
                continue;
            auto& chord = chords[static_cast<size_t>(h)];
            // A chord is struck once and not again in each block its key is held; a second key
            // snapping to the same root adds nothing.
            if (chord.active)
                continue;
            strumPhase = 0;
            chord.notes = voiceChord(h);
            chord.velocity = v;
            chord.active = true;
            // Voicing or dropRoot can leave the key's own pitch out of its chord, and then that
            // pitch must not keep sounding.
            if (h == g && !chord.notes.test(static_cast<size_t>(g)))
                addPendingOff(g);
            const auto queueChordNote = [&](int note)
            {
                if (!chord.notes.test(static_cast<size_t>(note)))
                    return;
                queueNote(note, v);
                // The pending note-offs are written into this same block, so one left for this
                // note could cut it off as it starts.
                removePendingOff(note);
            };
            // The sign of strum sets the direction: lowest note first from zero upwards, highest
            // first below zero.
            if (strum >= 0.0f)
                for (int note = 0; note < 128; ++note)
                    queueChordNote(note);
            else
                for (int note = 127; note >= 0; --note)
                    queueChordNote(note);
        }

        if (settingsChanged)
        {
            // Compares old and new voicing so that notes common to both keep sounding without a
            // new strike. Chords struck above already used the new settings and come out
            // unchanged.
            for (int root = 0; root < 128; ++root)
            {
                auto& chord = chords[static_cast<size_t>(root)];
                if (!chord.active)
                    continue;
                const QXVNoteBits old = chord.notes;
                chord.notes = voiceChord(root);
                for (int note = 0; note < 128; ++note)
                {
                    const auto bit = static_cast<size_t>(note);
                    if (!chord.notes.test(bit) || old.test(bit))
                        continue;
                    // A note this chord gains: counted for it; played when no other chord sounds it.
                    if (soundingChordNotes[bit] == 0)
                    {
                        queueNote(note, chord.velocity);
                        removePendingOff(note);
                    }
                    else
                        ++soundingChordNotes[bit];
                }
                // Lost notes are released after the gains, and only those no other chord counts go
                // silent.
                for (int note = 0; note < 128; ++note)
                    if (old.test(static_cast<size_t>(note)) && !chord.notes.test(static_cast<size_t>(note)))
                        releaseNote(note);
            }
            taken.store(seen, std::memory_order_release);
        }

        for (int i = 0; i < numReleased; ++i)
        {
            const int h = scale->snapNoteToScale(released[i]);
            if (!inNoteRange(h) || !chords[static_cast<size_t>(h)].active)
                continue;
            // The chord ends even while another held key snaps to its root:
            // that key strikes it again in the next block.
            auto& chord = chords[static_cast<size_t>(h)];
            // Notes shared with another chord keep sounding; the others get a note-off, and any
            // still waiting in the queue are removed.
            for (int note = 0; note < 128; ++note)
                if (chord.notes.test(static_cast<size_t>(note)))
                    releaseNote(note);
            chord = {};
        }

        // At least 1, since it is used as a divisor; at 1 the queued notes come out on consecutive
        // samples.
        const int step = std::max<std::int32_t>(1, strumStepSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            if (queueCount == 0)
            {
                // Nothing left to play, so the phase skips the rest of the block at once. With
                // step 100, three notes in a block of 512 fall on samples 0, 100 and 200; at
                // sample 201 the phase is 1, and (1 + 311) % 100 leaves 12.
                strumPhase = static_cast<std::int32_t>((std::int64_t{strumPhase} + (numSamples - i)) % step);
                break;
            }
            if (strumPhase == 0)
            {
                const auto entry = strumQueue[static_cast<size_t>(queueHead)];
                queueHead = (queueHead + 1) % strumQueueSize;
                --queueCount;
                const std::uint8_t bytes[3] = {0x90, static_cast<std::uint8_t>(entry.note & 0x7f),
                                               velocityByte(entry.velocity)};
                midi.addEvent(bytes, 3, i);
            }
            strumPhase = (strumPhase + 1) % step;
        }
    }
    else if (retriggerOnDisable)
    {
        // In this branch the input's note events stay in the buffer, so a key released and struck
        // again within the block already has its own note-on.
        QXVNoteBits releasedNow;
        for (int i = 0; i < numReleased; ++i)
            if (inNoteRange(released[i]))
                releasedNow.set(static_cast<size_t>(released[i]));
        for (int g = 0; g < 128; ++g)
        {
            const auto bit = static_cast<size_t>(g);
            if (!held.test(bit) || releasedNow.test(bit))
                continue;
            // Restores the plain keys on the channels they came in on, one note-on for each still
            // counted, so that their later note-offs match.
            for (int channel = 0; channel < 16; ++channel)
                for (int k = 0; k < noteChannels[bit][static_cast<size_t>(channel)]; ++k)
                {
                    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0x90 + channel),
                                                   static_cast<std::uint8_t>(g),
                                                   velocityByte(velocities[bit])};
                    // One sample after the note-offs written below at sample 0, which cover all
                    // channels and would otherwise silence these notes.
                    midi.addEvent(bytes, 3, 1);
                }
        }
        retriggerOnDisable = false;
    }

    // Runs whether enabled or not, so notes collected by reset still end after the generator is
    // switched off. It comes last because the steps above may cancel entries.
    for (int i = 0; i < pendingCount; ++i)
        addNoteOffsOnAllChannels(midi, pendingOffs[static_cast<size_t>(i)], 0);
    pendingCount = 0;
    pendingSet.reset();
}
