#pragma once

// Seeded MIDI streams for the MPE voice engine, cut into blocks with the
// engine calls made between blocks, and voices that record what a
// synthesiser tells them. The same stream drives the framework's
// MPESynthesiser and the engine's own, so that their voice traffic can be
// compared and timed.

#include "dsp/mpe/QXVMPESynthesiser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>
#include <utility>
#include <vector>

namespace tessaly::test::mpe
{
// What happens before a block is rendered.
enum class BlockAction
{
    none,
    turnOffWithTail,
    turnOffAtOnce,
    masterBendRange, // lower zone of 15, master bend range `value`
    splitZones,      // lower and upper zone of 7 each
    sampleRate,      // setCurrentPlaybackSampleRate(value)
};

struct StreamBlock
{
    int length = 0;
    juce::MidiBuffer midi;
    BlockAction action = BlockAction::none;
    int value = 0;
};

struct StreamOptions
{
    juce::int64 seed = 1;
    int events = 10000;
    bool mpe = true;       // notes on member channels; false: everything on channel 1
    int maxBlock = 1024;   // block lengths 1..maxBlock
    bool actions = true;   // zone, rate and all-voices-off calls between blocks
    int meanEventGap = 96; // average samples between events
    int fixedBlock = 0;    // above 0: every block has this length
};

// A stream of `events` MIDI events: notes (held keys are remembered so that
// most note-offs find their note), pitch bend, channel and key pressure,
// timbre with and without its low bits, sustain and sostenuto, reset and
// all-notes-off. Held notes stay well below the engine's note store.
inline std::vector<StreamBlock> makeStream(const StreamOptions& options)
{
    juce::Random random(options.seed);
    std::vector<StreamBlock> blocks;
    std::vector<std::pair<int, int>> held; // channel, note
    bool splitZones = false;
    int made = 0;

    const auto memberChannel = [&]
    {
        if (!options.mpe)
            return 1;
        return 2 + random.nextInt(15); // 2..16: members of the lower zone (16 is the upper master when split)
    };
    const auto masterChannel = [&] { return options.mpe && splitZones && random.nextBool() ? 16 : 1; };

    while (made < options.events)
    {
        StreamBlock block;
        block.length = options.fixedBlock > 0 ? options.fixedBlock : 1 + random.nextInt(options.maxBlock);
        if (options.actions && !blocks.empty())
        {
            const int roll = random.nextInt(1000);
            if (roll < 6)
                block.action = BlockAction::turnOffWithTail;
            else if (roll < 10)
                block.action = BlockAction::turnOffAtOnce;
            else if (roll < 16)
            {
                block.action = BlockAction::masterBendRange;
                const int ranges[] = {2, 12, 24, 48};
                block.value = ranges[random.nextInt(4)];
                splitZones = false;
            }
            else if (roll < 18 && options.mpe)
            {
                block.action = BlockAction::splitZones;
                splitZones = true;
            }
            else if (roll < 20)
            {
                block.action = BlockAction::sampleRate;
                block.value = random.nextBool() ? 48000 : 44100;
            }
            if (block.action != BlockAction::none && block.action != BlockAction::turnOffWithTail &&
                block.action != BlockAction::turnOffAtOnce)
                held.clear();
        }

        int position = random.nextInt(juce::jmax(1, options.meanEventGap));
        while (position < block.length && made < options.events)
        {
            const int roll = random.nextInt(100);
            juce::MidiMessage m;
            if (roll < 22 && random.nextInt(25) == 0)
            {
                // A large chord: with the tails still sounding, it takes every voice and steals.
                const int size = 8 + random.nextInt(30);
                for (int i = 0; i < size && made + 1 < options.events; ++i, ++made)
                {
                    const int channel = memberChannel();
                    const int note = 24 + random.nextInt(72);
                    block.midi.addEvent(
                        juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(64)), position);
                    held.emplace_back(channel, note);
                }
                m = juce::MidiMessage::noteOn(memberChannel(), 24 + random.nextInt(72),
                                              static_cast<juce::uint8>(64));
            }
            else if (roll < 22 || (roll < 40 && held.size() < 4))
            {
                const int channel = memberChannel();
                const int note = 24 + random.nextInt(72);
                const int velocity = random.nextInt(20) == 0 ? 0 : 1 + random.nextInt(127);
                m = juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
                if (velocity > 0)
                    held.emplace_back(channel, note);
            }
            else if (roll < 44)
            {
                if (held.empty())
                {
                    m = juce::MidiMessage::noteOff(memberChannel(), 24 + random.nextInt(72),
                                                   static_cast<juce::uint8>(random.nextInt(128)));
                }
                else
                {
                    const auto k = static_cast<size_t>(random.nextInt(static_cast<int>(held.size())));
                    m = juce::MidiMessage::noteOff(held[k].first, held[k].second,
                                                   static_cast<juce::uint8>(random.nextInt(128)));
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
                }
            }
            else if (roll < 56)
                m = juce::MidiMessage::pitchWheel(random.nextInt(5) == 0 ? masterChannel() : memberChannel(),
                                                  random.nextInt(16384));
            else if (roll < 64)
                m = juce::MidiMessage::channelPressureChange(
                    random.nextInt(6) == 0 ? masterChannel() : memberChannel(), random.nextInt(128));
            else if (roll < 72)
                m = juce::MidiMessage::controllerEvent(memberChannel(), 74, random.nextInt(128));
            else if (roll < 75)
            {
                const int lsbController = random.nextBool() ? 102 : 106;
                m = juce::MidiMessage::controllerEvent(memberChannel(), lsbController, random.nextInt(128));
            }
            else if (roll < 78)
                m = juce::MidiMessage::controllerEvent(memberChannel(), 70, random.nextInt(128));
            else if (roll < 81)
                m = juce::MidiMessage::aftertouchChange(masterChannel(), 24 + random.nextInt(72),
                                                        random.nextInt(128));
            else if (roll < 89)
                m = juce::MidiMessage::controllerEvent(masterChannel(), 64, random.nextBool() ? 127 : 0);
            else if (roll < 95)
                m = juce::MidiMessage::controllerEvent(masterChannel(), 66, random.nextBool() ? 100 : 10);
            else if (roll < 97)
            {
                m = juce::MidiMessage::allNotesOff(masterChannel());
                held.clear();
            }
            else if (roll < 98)
                m = juce::MidiMessage::controllerEvent(masterChannel(), 121, 0);
            else
                m = juce::MidiMessage::controllerEvent(memberChannel(), 64,
                                                       127); // a pedal off the master: ignored

            block.midi.addEvent(m, position);
            ++made;
            // Several events may share a position.
            position += random.nextInt(8) == 0 ? 0 : random.nextInt(2 * options.meanEventGap + 1);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Drives a synthesiser through a stream (the framework's and the engine's
// share the calls used here).
template <typename Synth> void applyAction(Synth& synth, const StreamBlock& block)
{
    switch (block.action)
    {
    case BlockAction::none:
        break;
    case BlockAction::turnOffWithTail:
        synth.turnOffAllVoices(true);
        break;
    case BlockAction::turnOffAtOnce:
        synth.turnOffAllVoices(false);
        break;
    case BlockAction::masterBendRange:
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone(15, 48, block.value);
        synth.setZoneLayout(layout);
        break;
    }
    case BlockAction::splitZones:
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone(7, 48, 2);
        layout.setUpperZone(7, 24, 12);
        synth.setZoneLayout(layout);
        break;
    }
    case BlockAction::sampleRate:
        synth.setCurrentPlaybackSampleRate(static_cast<double>(block.value));
        break;
    }
}

template <typename Synth>
void renderStream(Synth& synth, std::vector<StreamBlock>& blocks, juce::AudioBuffer<float>& buffer)
{
    for (auto& block : blocks)
    {
        applyAction(synth, block);
        synth.renderNextBlock(buffer, block.midi, 0, block.length);
    }
}

inline juce::MPEZoneLayout engineLayout(int masterBendRange = 2)
{
    juce::MPEZoneLayout layout;
    layout.clearAllZones();
    layout.setLowerZone(15, 48, masterBendRange);
    layout.setUpperZone(0, 48, masterBendRange);
    return layout;
}

// How long a voice sounds after a note stop with tail-off: a fixed function
// of the note (a fifth of the notes stops at once).
inline int tailLength(const juce::MPENote& note)
{
    if (note.initialNote % 5 == 0)
        return 0;
    return 1 + ((note.initialNote * 7 + note.midiChannel * 3) % 97) * 11;
}

// A voice that does no work but keeps the note-stop and tail rules above.
template <typename Base> class TrivialVoice : public Base
{
public:
    void noteStarted() override { tail = -1; }
    void noteStopped(bool allowTailOff) override
    {
        if (!this->isActive())
            return;
        tail = allowTailOff ? tailLength(this->getCurrentlyPlayingNote()) : 0;
        if (tail == 0)
            this->clearCurrentNote();
    }
    void notePressureChanged() override {}
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock(juce::AudioBuffer<float>& buffer, int start, int count) override
    {
        buffer.getWritePointer(0)[start] += 1.0e-9f;
        if (tail > 0)
        {
            tail -= count;
            if (tail <= 0)
                this->clearCurrentNote();
        }
    }
    void renderNextBlock(juce::AudioBuffer<double>&, int, int) override {}

private:
    int tail = -1;
};

// One call a voice received, with the note as the voice held it then.
struct VoiceEvent
{
    enum Kind
    {
        started,
        stopped,
        pressure,
        pitchbend,
        timbre,
        keyStateChange,
        rendered,
        cleared,
    };
    Kind kind = started;
    int voice = 0;
    int a = 0, b = 0; // stopped: tail-off flag; rendered: start and length
    int noteID = 0, channel = 0, note = 0, keyState = 0;
    float totalBend = 0.0f;
    int velocity = 0, offVelocity = 0, pitchbendValue = 0, pressureValue = 0, timbreValue = 0,
        initialTimbre = 0;
    juce::uint32 noteOnTime = 0;

    bool operator==(const VoiceEvent& o) const
    {
        return kind == o.kind && voice == o.voice && a == o.a && b == o.b && noteID == o.noteID &&
               channel == o.channel && note == o.note && keyState == o.keyState && totalBend == o.totalBend &&
               velocity == o.velocity && offVelocity == o.offVelocity && pitchbendValue == o.pitchbendValue &&
               pressureValue == o.pressureValue && timbreValue == o.timbreValue &&
               initialTimbre == o.initialTimbre && noteOnTime == o.noteOnTime;
    }
};

inline juce::String describe(const VoiceEvent& e)
{
    static const char* const names[] = {"started", "stopped",  "pressure", "pitchbend",
                                        "timbre",  "keyState", "rendered", "cleared"};
    return juce::String(names[e.kind]) + " voice " + juce::String(e.voice) + " (" + juce::String(e.a) + ", " +
           juce::String(e.b) + ") ch " + juce::String(e.channel) + " note " + juce::String(e.note) + " key " +
           juce::String(e.keyState) + " bend " + juce::String(e.totalBend) + " p " +
           juce::String(e.pressureValue) + " t " + juce::String(e.timbreValue) + " on " +
           juce::String(static_cast<int>(e.noteOnTime));
}

// A voice that records every call into a log shared by the voices of one synthesiser.
template <typename Base> class RecordingVoice : public Base
{
public:
    RecordingVoice(int index, std::vector<VoiceEvent>& sharedLog) : voiceIndex(index), log(sharedLog) {}

    void noteStarted() override
    {
        tail = -1;
        record(VoiceEvent::started);
    }
    void noteStopped(bool allowTailOff) override
    {
        record(VoiceEvent::stopped, allowTailOff ? 1 : 0);
        if (!this->isActive())
            return;
        tail = allowTailOff ? tailLength(this->getCurrentlyPlayingNote()) : 0;
        if (tail == 0)
            clear();
    }
    void notePressureChanged() override { record(VoiceEvent::pressure); }
    void notePitchbendChanged() override { record(VoiceEvent::pitchbend); }
    void noteTimbreChanged() override { record(VoiceEvent::timbre); }
    void noteKeyStateChanged() override { record(VoiceEvent::keyStateChange); }
    void renderNextBlock(juce::AudioBuffer<float>&, int start, int count) override
    {
        record(VoiceEvent::rendered, start, count);
        if (tail > 0)
        {
            tail -= count;
            if (tail <= 0)
                clear();
        }
    }
    void renderNextBlock(juce::AudioBuffer<double>&, int, int) override {}

private:
    void clear()
    {
        record(VoiceEvent::cleared);
        this->clearCurrentNote();
    }

    void record(VoiceEvent::Kind kind, int a = 0, int b = 0)
    {
        const auto n = this->getCurrentlyPlayingNote();
        VoiceEvent e;
        e.kind = kind;
        e.voice = voiceIndex;
        e.a = a;
        e.b = b;
        e.noteID = n.noteID;
        e.channel = n.midiChannel;
        e.note = n.initialNote;
        e.keyState = static_cast<int>(n.keyState);
        // A note that was never set holds no bend (the framework leaves the field unset).
        e.totalBend = n.isValid() ? static_cast<float>(n.totalPitchbendInSemitones) : 0.0f;
        e.velocity = n.noteOnVelocity.as14BitInt();
        e.offVelocity = n.noteOffVelocity.as14BitInt();
        e.pitchbendValue = n.pitchbend.as14BitInt();
        e.pressureValue = n.pressure.as14BitInt();
        e.timbreValue = n.timbre.as14BitInt();
        e.initialTimbre = n.initialTimbre.as14BitInt();
        e.noteOnTime = this->noteOnTime;
        log.push_back(e);
    }

    int voiceIndex;
    std::vector<VoiceEvent>& log;
    int tail = -1;
};
} // namespace tessaly::test::mpe
