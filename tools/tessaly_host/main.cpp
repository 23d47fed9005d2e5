// tessaly_host: a console host that loads the built plug-in the way a host
// does (JUCE's VST3 or VST2 hosting on the message thread) and checks what the
// plug-in reports and does: description, identity, buses, latency, rendering,
// state, several instances and the editor. Exits non-zero when any check fails.
//
//   tessaly_host check <Tessaly.vst3 | Tessaly.so> [options]
//   tessaly_host check-vst2 <Tessaly.so> [options]
//   options: --quick, --memory-check, --stage-timeout=SECONDS, --editor-walk (see usage())
//
// `check` takes the format from the path: a .vst3 bundle is the VST3 plug-in,
// anything else the VST2-compatible shared object.

#include "ContentRestore.h"
#include "CostReport.h"
#include "DatabaseHolder.h"
#include "EditorWalk.h"
#include "EffectLatency.h"
#include "ExportSequence.h"
#include "HostReport.h"
#include "HostState.h"
#include "HostThreadChecks.h"
#include "InstanceCycles.h"
#include "IsolatedFolders.h"
#include "LockedDatabase.h"
#include "ParameterChecks.h"
#include "RawModule.h"
#include "RawVst2Module.h"
#include "ScanTiming.h"
#include "SmartSubPitch.h"
#include "StandardErrorCapture.h"
#include "StateCycle.h"
#include "XTestSession.h"
#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using tessaly::host::findElement;
using tessaly::host::Report;
using tessaly::host::runOnAudioThread;
using tessaly::host::selectInSlotA;
using tessaly::host::Watchdog;
// X protocol errors seen while the editor was open (counted, not fatal).
std::atomic<int> xErrorCount{0};

//==============================================================================
// Message thread helpers

// Runs the message loop of this (the message) thread for about `milliseconds`.
void pumpMessages(int milliseconds)
{
    // Timers, async updates and window events posted to this thread run only while it is inside
    // the loop. The checks occupy the same thread, so a result that arrives through messages has
    // to be waited for here before it is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

//==============================================================================
// Transport and MIDI

// A playing transport at 120 bpm in 4/4 that jumps back once, like a loop.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    // The rate divides in getPosition, so it must not be zero. It has to match the rate the
    // plug-in was prepared with, or seconds and beats run at the wrong speed.
    void setSampleRate(double rate) { sampleRate = rate; }
    // Neither this nor the rate is synchronised. Set the time on the thread that then calls
    // processBlock, before that call, since the plug-in asks for the position from inside it.
    void setTime(juce::int64 samples) { time = samples; }

    // Every field derives from the sample time, so the values cannot contradict each other. At
    // 48000 Hz, sample 120000 is 2.5 s, which is 5 quarter notes, bar start 4 and bar count 1. The
    // jump back is made by the caller through setTime, not here.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = static_cast<double>(time) / sampleRate;
        const double ppq = seconds * bpm / 60.0;
        info.setBpm(bpm);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(time);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(ppq);
        // Four quarter notes make one bar in 4/4, so rounding the quarter count down to a multiple
        // of 4 gives the start of the bar that is playing.
        info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
        info.setBarCount(static_cast<juce::int64>(ppq / 4.0));
        info.setIsPlaying(true);
        return info;
    }

private:
    double sampleRate = 48000.0;
    double bpm = 120.0;
    juce::int64 time = 0;
};

// A deterministic performance over a span of samples: notes and sustain on
// channel 1, MPE-style notes with per-channel pitch bend, pressure and CC 74 on
// channels 2 to 4, and all-notes-off at the end.
class MidiScript
{
public:
    // The whole performance is written ahead, sorted by time and then handed out block by block.
    // The same rate, length and seed give the same events, so a run that failed can be repeated
    // exactly, and the events do not depend on the block sizes used to play them.
    MidiScript(double sampleRate, juce::int64 lengthIn, juce::int64 seed) : length(lengthIn)
    {
        juce::Random rng(seed);
        // Truncates to whole samples. At 48000 Hz, 0.05 s becomes 2400 samples and 0.002 s becomes
        // 96.
        const auto samplesFor = [sampleRate](double seconds)
        { return static_cast<juce::int64>(seconds * sampleRate); };

        // MPE zone configuration: lower zone with 15 member channels.
        add(0, juce::MidiMessage::controllerEvent(1, 101, 0));
        // Controllers 101 and 100 select the registered parameter, and controller 6 then writes
        // its value. The three share time 0, so their order of insertion is what keeps the
        // selection ahead of the value.
        add(0, juce::MidiMessage::controllerEvent(1, 100, 6));
        add(0, juce::MidiMessage::controllerEvent(1, 6, 15));

        // One note on channel 1 starts in each stretch of 50 ms. The lower bound of 1 keeps the
        // loop below advancing and gives nextInt a positive range at very low rates.
        const auto step = juce::jmax<juce::int64>(1, samplesFor(0.05));
        int index = 0;
        for (juce::int64 t = 0; t < length; t += step, ++index)
        {
            const auto on = t + rng.nextInt(static_cast<int>(step));
            // A note lasts 20 to 420 ms while a new one starts in each 50 ms stretch, so several
            // sound together. A note-off that falls past the end of the script is dropped by add,
            // and the all-notes-off near the end covers such a note.
            const auto off = on + samplesFor(0.02 + 0.4 * rng.nextDouble());
            const int note = 36 + rng.nextInt(60);
            // The velocity runs from 1 to 127, because a note-on with velocity 0 counts as a
            // note-off in MIDI.
            add(on, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(1 + rng.nextInt(127))));
            add(off, juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(rng.nextInt(128))));

            // With steps of 50 ms this happens every 400 ms, and the pedal is held for 300 ms of
            // it, so some note-offs arrive while the pedal is down and others while it is up.
            if (index % 8 == 0)
            {
                add(t, juce::MidiMessage::controllerEvent(1, 64, 127));
                add(t + samplesFor(0.3), juce::MidiMessage::controllerEvent(1, 64, 0));
                add(t, juce::MidiMessage::controllerEvent(1, 1, rng.nextInt(128)));
            }

            if (index % 4 == 0)
            {
                // The channels rotate per MPE-style note: step 0 uses channel 2, step 4 channel 3,
                // step 8 channel 4, and step 12 is back on channel 2. Channel 1 is left to the
                // plain notes above.
                const int channel = 2 + (index / 4) % 3;
                const int mpeNote = 48 + rng.nextInt(36);
                const auto mpeOff = t + samplesFor(0.15 + 0.2 * rng.nextDouble());
                // The bend is centred at the same sample as the note-on and is added before it, so
                // the note does not start with the bend left by the previous note on this channel.
                add(t, juce::MidiMessage::pitchWheel(channel, 8192));
                add(t, juce::MidiMessage::noteOn(channel, mpeNote,
                                                 static_cast<juce::uint8>(20 + rng.nextInt(108))));
                // A bend every 2 ms gives a note of 150 ms about 74 bends. Their phase runs to
                // about 8 radians, past the sine's first maximum and its first minimum, so even
                // the shortest note reaches both limits.
                const auto bendStep = juce::jmax<juce::int64>(1, samplesFor(0.002));
                int k = 0;
                for (auto b = t + bendStep; b < mpeOff; b += bendStep, ++k)
                {
                    // A sweep that touches both ends of the 14-bit range.
                    const double phase = static_cast<double>(k) * 0.11;
                    // The sine swings 8400 around 8192, which is a little more than the range
                    // holds, from -208 to 16592. The clamp turns the overshoot into a short stay
                    // at exactly 0 and 16383.
                    const int bend =
                        juce::jlimit(0, 16383, static_cast<int>(8192.0 + 8400.0 * std::sin(phase)));
                    add(b, juce::MidiMessage::pitchWheel(channel, bend));
                    // Every fifth bend is joined by pressure and controller 74 at the same sample,
                    // so about every 10 ms three kinds of message arrive together on one channel.
                    if (k % 5 == 0)
                    {
                        add(b, juce::MidiMessage::channelPressureChange(channel, (k * 7) % 128));
                        add(b, juce::MidiMessage::controllerEvent(channel, 74, (k * 3) % 128));
                    }
                }
                add(mpeOff, juce::MidiMessage::noteOff(channel, mpeNote, static_cast<juce::uint8>(64)));
            }
        }

        // Ten milliseconds before the end, so that the messages still fall inside the script. For
        // a script shorter than that, the lower bound moves them to sample 0.
        const auto end = juce::jmax<juce::int64>(0, length - samplesFor(0.01));
        for (int channel = 1; channel <= 4; ++channel)
            add(end, juce::MidiMessage::allNotesOff(channel));

        // The sort has to be stable. Events of equal time keep the order in which they were added,
        // which the parameter selection at time 0 and the centred bend before each note-on depend
        // on. fillBlock needs ascending times as well.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
    }

    // Adds the events of [start, start + numSamples) at their positions in the block.
    void fillBlock(juce::int64 start, int numSamples, juce::MidiBuffer& out)
    {
        // The events are taken through a cursor that moves forward only. Blocks must therefore be
        // asked for in ascending, adjoining order, and an event that has been handed out is not
        // given again.
        out.clear();
        while (next < events.size() && events[next].time < start + numSamples)
        {
            // Events from before the block, which occur if a stretch was skipped, land on its
            // first sample instead of getting a negative position.
            const auto position = static_cast<int>(juce::jmax<juce::int64>(0, events[next].time - start));
            out.addEvent(events[next].message, position);
            ++next;
        }
    }

private:
    // A message with its time counted from the start of the script. fillBlock turns that into a
    // position within the block.
    struct Event
    {
        juce::int64 time;
        juce::MidiMessage message;
    };

    void add(juce::int64 time, const juce::MidiMessage& message)
    {
        // Times outside the script are dropped without a word, so the constructor can compute
        // note-offs and pedal releases that run past the end without testing each one.
        if (time >= 0 && time < length)
            events.push_back({time, message});
    }

    juce::int64 length;
    std::vector<Event> events;
    // The index of the first event not yet handed out. It equals the number of events once the
    // script is used up.
    std::size_t next = 0;
};

//==============================================================================
// Rendering

constexpr float outputLimit = 16.0f;

// Filled in block by block by Renderer::renderBlock. When a block is bad, that function leaves
// before it adds to the samples and blocks, so both then count the good blocks before the failure.
struct RenderResult
{
    juce::int64 samples = 0;
    int blocks = 0;
    int midiEvents = 0;
    int midiOut = 0;
    float peak = 0.0f;
    juce::String problem; // empty when every sample was finite and in range

    juce::String describe() const
    {
        return juce::String(blocks) + " blocks, " + juce::String(samples) + " samples, " +
               juce::String(midiEvents) + " MIDI events in, " + juce::String(midiOut) + " out, peak " +
               juce::String(peak, 4);
    }
};

// Renders `totalSamples` in blocks whose sizes come from `nextBlockSize`, with
// MIDI, a quiet side-chain signal and a playing transport; checks every output
// sample and every MIDI output position. Call on the audio thread.
class Renderer
{
public:
    // The plug-in must already hold its bus layout and be prepared for this rate and block size,
    // since the channel counts are read here and nothing here prepares it. The buffer takes the
    // larger of the input and output counts because processBlock writes its output over its input.
    Renderer(juce::AudioPluginInstance& p, double rate, int maxBlock, juce::int64 total, juce::int64 seed)
        : plugin(p), maxBlockSize(maxBlock), totalSamples(total), script(rate, total, seed),
          buffer(juce::jmax(1, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), maxBlock)
    {
        playHead.setSampleRate(rate);
        // The plug-in gets a pointer to a member of this object, so the renderer must neither be
        // moved nor destroyed while a block is being processed.
        plugin.setPlayHead(&playHead);
    }

    // Takes the pointer back before the play head dies with this object. Otherwise the next
    // processBlock would ask a destroyed play head for the position. The plug-in must outlive the
    // renderer for the same reason.
    ~Renderer() { plugin.setPlayHead(nullptr); }

    // Processes one block of `numSamples`; false when the output was bad.
    bool renderBlock(int numSamples)
    {
        // A size of 0 or less becomes 1, so each good block moves the stream forward. A size above
        // the maximum is cut to what the buffer holds and the plug-in was prepared for.
        numSamples = juce::jlimit(1, maxBlockSize, numSamples);
        const int numIn = plugin.getTotalNumInputChannels();
        const int numOut = plugin.getTotalNumOutputChannels();
        // A view of the first samples of the member buffer, not a copy. Blocks of changing size
        // therefore share one piece of memory, and the plug-in still sees a buffer of exactly the
        // block's length.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        // The buffer still holds the previous block's output. Without clearing, output channels
        // beyond the inputs would go into the plug-in carrying old sound.
        block.clear();
        // A sine at a quarter of full scale, about 240 Hz at 48000 Hz. Each further channel is one
        // radian ahead, so that left and right differ.
        for (int ch = 0; ch < numIn; ++ch)
        {
            auto* data = block.getWritePointer(ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] = 0.25f * static_cast<float>(std::sin(sidechainPhase + 0.0314 * i + ch));
        }
        // The phase is carried to the next block, which keeps the sine continuous whatever the
        // block sizes are. Starting from zero in each block would add a click at every border.
        sidechainPhase += 0.0314 * numSamples;

        // The transport loops back to the start once, halfway through.
        const auto transportTime = position < totalSamples / 2 ? position : position - totalSamples / 2;
        // With 24000 samples in all, the block at 11904 reports 11904 and a block at 12000 reports
        // 0. A block that spans the middle is not split, so the jump takes effect at the next
        // block's start.
        playHead.setTime(transportTime);

        // The script follows the stream position and not the transport, so notes run on across the
        // transport's jump and are not played twice.
        script.fillBlock(position, numSamples, midi);
        // Counted before processing, because the call below replaces the contents of the buffer
        // with the plug-in's own MIDI output.
        result.midiEvents += midi.getNumEvents();
        plugin.processBlock(block, midi);

        // What the buffer holds now came from the plug-in. A position outside the block would be
        // misplaced by a host or read past its audio, so one such event fails the render.
        for (const auto metadata : midi)
        {
            ++result.midiOut;
            if (metadata.samplePosition < 0 || metadata.samplePosition >= numSamples)
            {
                result.problem = "MIDI output event at position " + juce::String(metadata.samplePosition) +
                                 " in a block of " + juce::String(numSamples) + " (block " +
                                 juce::String(result.blocks) + ")";
                // The stream position has not moved, so finished() stays false after a bad block.
                // A loop over finished() must also stop on this result, or it would not end.
                return false;
            }
        }

        for (int ch = 0; ch < numOut; ++ch)
        {
            const auto* data = block.getReadPointer(ch);
            for (int i = 0; i < numSamples; ++i)
            {
                const float v = data[i];
                // The comparison with the limit alone would let NaN through, as comparisons with
                // NaN are false. It is tested separately for that reason. The limit catches output
                // that is finite but running away.
                if (!std::isfinite(v) || std::abs(v) >= outputLimit)
                {
                    result.problem = "sample " + juce::String(v) + " at block " +
                                     juce::String(result.blocks) + " (size " + juce::String(numSamples) +
                                     "), channel " + juce::String(ch) + ", index " + juce::String(i) +
                                     ", stream position " + juce::String(position + i);
                    return false;
                }
                // Reached only with finite values inside the limit, so the peak stays meaningful
                // even when a later sample ends the render.
                result.peak = juce::jmax(result.peak, std::abs(v));
            }
        }

        // The position moves on after the checks have passed, so the messages above name the place
        // in the stream where the bad block began.
        position += numSamples;
        result.samples += numSamples;
        ++result.blocks;
        return true;
    }

    bool finished() const { return position >= totalSamples; }

    // Renders to the end in blocks of sizes from `nextBlockSize`.
    void renderAll(const std::function<int()>& nextBlockSize)
    {
        while (!finished())
        {
            // The last block is shortened to end exactly on the total. With 4800 samples in blocks
            // of 512, nine full blocks are followed by one of 192.
            const int n = static_cast<int>(juce::jmin<juce::int64>(nextBlockSize(), totalSamples - position));
            if (!renderBlock(n))
                return;
        }
    }

    // Read by the checks after rendering on the audio thread has returned. An empty problem is the
    // sign of success.
    RenderResult result;

private:
    juce::AudioPluginInstance& plugin;
    // The largest block renderBlock will pass on. It is the number of samples allocated in the
    // buffer, and must not exceed what the plug-in was prepared with.
    int maxBlockSize;
    juce::int64 totalSamples;
    MidiScript script;
    TestPlayHead playHead;
    // Backing memory for each block. It is allocated in the constructor, so that rendering itself
    // only makes views into it.
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    // Samples processed so far, counted through the whole stream. The transport time and the event
    // times in the script are both taken from it.
    juce::int64 position = 0;
    double sidechainPhase = 0.0;
};

//==============================================================================
// State blobs

juce::String firstDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Compares the common length first. If one block is the beginning of the other, no byte
    // differs within it and the two sizes are the whole message.
    const auto n = juce::jmin(a.getSize(), b.getSize());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "sizes " + juce::String(a.getSize()) + " and " + juce::String(b.getSize()) +
                   ", first difference at byte " + juce::String(i);
    return "sizes " + juce::String(a.getSize()) + " and " + juce::String(b.getSize());
}

// How two states a check expected to be equal differ, with both kept beside the report.
juce::String stateDifference(const juce::String& check, const juce::MemoryBlock& a,
                             const juce::MemoryBlock& b)
{
    // Besides describing the difference this keeps copies of both states, so the checks call it
    // only in the branch where the comparison failed.
    return firstDifference(a, b) + "\n    " + firstStateTextDifference(a, b) + "\n    " +
           keepDifferingStates(check, a, b);
}

// The host-side wrapper of a hosted VST3 state holds the component's state in base64.
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& blob)
{
    // Stays empty when the blob is not JUCE's binary XML or has no such child. An empty result
    // therefore means there is no component state to work with, and the checks report that as a
    // failure.
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())))
        if (auto* element = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(element->getAllSubText());
    return component;
}

// The same wrapper with another component state in it.
juce::MemoryBlock withComponentState(const juce::MemoryBlock& blob, const juce::MemoryBlock& component)
{
    // The other children of the wrapper are kept as they are, so a test changes the component's
    // data alone. A blob that cannot be read gives an empty result.
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())))
    {
        if (auto* element = xml->getChildByName("IComponent"))
        {
            // The old text has to go first. The reader joins all text below the element, so adding
            // to it would put two encoded states one after the other.
            element->deleteAllTextElements();
            // Uses the encoding of juce::MemoryBlock, which has a size in front and is not
            // ordinary base64. It must stay paired with fromBase64Encoding in the reader above.
            element->addTextElement(component.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary(*xml, result);
    }
    return result;
}

// Draws one number per byte from the caller's generator. Adding or reordering calls shifts the
// bytes of every later case made from the same generator.
juce::MemoryBlock randomBytes(juce::Random& rng, size_t size)
{
    juce::MemoryBlock block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(rng.nextInt(256));
    return block;
}

juce::MemoryBlock truncated(const juce::MemoryBlock& source, size_t size)
{
    // A size beyond the source gives a full copy, so the cases can ask for a fixed number of bytes
    // without knowing how long the state is.
    return juce::MemoryBlock(source.getData(), juce::jmin(size, source.getSize()));
}

// The framework's VST3 wrapper appends its own record to the processor's state:
// [processor data][int64 0][private data][int64 private size]["JUCEPrivateData"].
constexpr char wrapperTrailerMagic[] = "JUCEPrivateData";
// Leaves out the string's terminating zero, which is not part of the stored record. That makes 15
// bytes.
constexpr size_t wrapperTrailerMagicSize = sizeof(wrapperTrailerMagic) - 1;

bool hasWrapperTrailer(const juce::MemoryBlock& component)
{
    const auto size = component.getSize();
    // The smallest possible record is 31 bytes: the 15 bytes of the marker and two 8-byte numbers.
    // Testing the length first keeps the comparison below from reading in front of the block.
    return size >= wrapperTrailerMagicSize + 16 &&
           std::memcmp(static_cast<const char*>(component.getData()) + size - wrapperTrailerMagicSize,
                       wrapperTrailerMagic, wrapperTrailerMagicSize) == 0;
}

juce::int64 wrapperPrivateSize(const juce::MemoryBlock& component)
{
    // Call this only after hasWrapperTrailer has said yes, since the address is counted back from
    // the end. The bytes are copied out because the number may stand at an address unsuitable for
    // a 64-bit read.
    juce::int64 value = 0;
    std::memcpy(&value,
                static_cast<const char*>(component.getData()) + component.getSize() -
                    wrapperTrailerMagicSize - 8,
                sizeof(value));
    // The number is stored with its lowest byte first, so bytes are swapped on a big-endian
    // machine alone. The value comes from the state and may be negative or far too large.
    return static_cast<juce::int64>(juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint64>(value)));
}

// The size of the processor's own data at the start of a component state.
size_t pluginDataSize(const juce::MemoryBlock& component)
{
    // Without a record at the end, the whole component state counts as the processor's own.
    if (!hasWrapperTrailer(component))
        return component.getSize();
    const auto privateSize = wrapperPrivateSize(component);
    // The private data plus 31 bytes of marker and numbers. For a component of 1000 bytes with a
    // private size of 100 the record takes 131 bytes, which leaves 869 of the processor's own.
    const auto trailer = static_cast<juce::uint64>(privateSize) + wrapperTrailerMagicSize + 16;
    // The sign needs its own test. A private size of -10 would wrap around in the unsigned sum to
    // a record of 21 bytes and pass the length test. A size that cannot be right makes the whole
    // state count as the processor's.
    return privateSize >= 0 && trailer <= component.getSize()
               ? component.getSize() - static_cast<size_t>(trailer)
               : component.getSize();
}

// Changes the stored length and leaves the private data untouched, so the two disagree on purpose.
// The component must have the record, as the place is counted back from its end.
juce::MemoryBlock withWrapperPrivateSize(const juce::MemoryBlock& component, juce::int64 privateSize)
{
    auto copy = component;
    const auto value = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint64>(privateSize));
    std::memcpy(static_cast<char*>(copy.getData()) + copy.getSize() - wrapperTrailerMagicSize - 8, &value,
                sizeof(value));
    return copy;
}

// The VST2 host's state is a chunk bank: "CcnK", its size, "FBCh", version, ID,
// plug-in version, program count, 128 reserved bytes, then the big-endian size
// of the plug-in's chunk and the chunk itself.
constexpr size_t vst2BankHeaderSize = 160;
// The size of the chunk is the last field of the header, at bytes 156 to 159, directly in front of
// the chunk.
constexpr size_t vst2BankChunkSizeOffset = vst2BankHeaderSize - 4;

bool isVst2ChunkBank(const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const char*>(blob.getData());
    // The length is tested first, so the two comparisons read inside the blob even when it is
    // empty or cut short.
    return blob.getSize() >= vst2BankHeaderSize && std::memcmp(bytes, "CcnK", 4) == 0 &&
           std::memcmp(bytes + 8, "FBCh", 4) == 0;
}

juce::MemoryBlock vst2ChunkOf(const juce::MemoryBlock& blob)
{
    // Anything that is not such a bank gives an empty block, as the VST3 counterpart does for an
    // unreadable wrapper.
    if (!isVst2ChunkBank(blob))
        return {};
    juce::uint32 size = 0;
    std::memcpy(&size, static_cast<const char*>(blob.getData()) + vst2BankChunkSizeOffset, sizeof(size));
    // The field is stored with its highest byte first, the opposite of the numbers in the VST3
    // wrapper's record.
    size = juce::ByteOrder::swapIfLittleEndian(size);
    const auto available = blob.getSize() - vst2BankHeaderSize;
    // Takes the smaller of the stated size and the bytes that are there, so a size field larger
    // than the blob cannot cause a read beyond its end.
    return juce::MemoryBlock(static_cast<const char*>(blob.getData()) + vst2BankHeaderSize,
                             juce::jmin(static_cast<size_t>(size), available));
}

juce::MemoryBlock withVst2Chunk(const juce::MemoryBlock& blob, const juce::MemoryBlock& chunk)
{
    if (!isVst2ChunkBank(blob))
        return {};
    // Starts from the header alone, so the old chunk is left behind and the new one may be of any
    // length, also empty.
    juce::MemoryBlock result(blob.getData(), vst2BankHeaderSize);
    // The length in the header has to follow the new chunk. vst2ChunkOf reads no more than this
    // field states, so an old value could cut off a longer chunk.
    const auto size = juce::ByteOrder::swapIfLittleEndian(static_cast<juce::uint32>(chunk.getSize()));
    std::memcpy(static_cast<char*>(result.getData()) + vst2BankChunkSizeOffset, &size, sizeof(size));
    result.append(chunk.getData(), chunk.getSize());
    return result;
}

//==============================================================================
// Work that may crash, run in a new process of this program so that the run goes on.
// Not a fork: a forked copy of a process with running threads inherits locks held
// by threads it does not have, and fails in ways of its own.

struct IsolatedOutcome
{
    // True only for a child that ended by itself with status 0. A signal, any other status, a
    // timeout and a failed start all leave it false, with the reason in the detail.
    bool ok = false;
    juce::String detail;
};

IsolatedOutcome runIsolated(const juce::StringArray& arguments, int timeoutMs)
{
    // The first string is this program's own path. It serves both as the file to start and as the
    // child's argv[0], so the mode name has to be the first of the arguments passed in.
    std::vector<std::string> strings{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString()};
    for (const auto& a : arguments)
        strings.push_back(a.toStdString());
    // The pointers lead into the strings above, so they are gathered after the last string was
    // added. Growing the vector later would move the strings and leave pointers to freed memory.
    std::vector<char*> argv;
    for (auto& a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Sends out what has been printed so far, so that earlier report lines stand before anything
    // the child writes to the same streams.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = 0;
    // The child inherits this process's streams and environment, and with the environment the
    // folders set in it. No handle or memory is shared beyond that, so a crash in the child cannot
    // touch this process.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {false, "the child process did not start"};

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    int status = 0;
    for (;;)
    {
        // Asks without waiting: the result is 0 while the child runs, its process ID once it has
        // ended, and negative on an error. That is what lets the loop watch the clock in between.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return {false, "waitpid failed"};
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The child was killed and then waited for, so it does not stay behind as a zombie.
            // Its status is ignored, as it would only show the kill.
            return {false, "hung (killed after " + juce::String(timeoutMs) + " ms)"};
        }
        // A short sleep keeps the loop from using a whole core, which would slow down the child
        // that is being waited for.
        juce::Thread::sleep(2);
    }
    // A signal has to be looked for before the exit status, because the status value means
    // something only for a child that exited.
    if (WIFSIGNALED(status))
        return {false, "crashed with signal " + juce::String(WTERMSIG(status)) + " (" +
                           juce::String(strsignal(WTERMSIG(status))) + ")"};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, "survived"};
    return {false, "exited with status " + juce::String(WEXITSTATUS(status))};
}

//==============================================================================

enum class Format
{
    vst3, // the .vst3 bundle, through JUCE's VST3 hosting
    vst2  // the VST2-compatible shared object, through JUCE's VST2 hosting
};

// Filled from the command line in runMode and copied into HostTest, so a change made after the
// test was built has no effect on it.
struct Options
{
    juce::File bundle; // the bundle or the shared object
    Format format = Format::vst3;
    bool quick = false;
    bool memoryCheck = false; // only load, render, state and unload (for valgrind)
    int stageTimeoutSeconds = 120;
    double soakSeconds = 0.0;  // the random performance's length; 0: 60 s, 4 s with --quick
    bool editorWalk = false;   // after the editor check, walk the editor with X input events
    bool problemsOnly = false; // print failures, warnings and skips only
    juce::File walkImages;     // where the walk keeps each step's picture (none when empty)
};

// Runs the checks in a fixed order on the message thread and collects their outcomes in one
// report. Most checks share a single plug-in instance, so each one prepares it for itself and puts
// back the state or parameters it changed. Those that need an untouched instance create their own.
class HostTest
{
public:
    // Exactly one format is registered, which is why checkDescription can ask for format 0 and be
    // sure of getting the one that is under test.
    explicit HostTest(const Options& o) : options(o), watchdog(o.stageTimeoutSeconds)
    {
        report.showProblemsOnly(o.problemsOnly);
        if (isVst3())
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
    }

    // The order matters. The module is read before JUCE loads it, the description found by the
    // scan is what createInstance needs, and the log is inspected after the main instance is gone.
    // The result is 0 without failures and 1 otherwise; warnings and skips do not change it.
    int run()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::printf("tessaly_host: checking %s%s%s\n", options.bundle.getFullPathName().toRawUTF8(),
                    options.quick ? " (quick)" : "", options.memoryCheck ? " (memory check)" : "");

        if (options.memoryCheck)
        {
            // The description check runs only if the module check lets it, and instances are made
            // only once a description was found. A missing file thus ends here with its own
            // failure and does not cause a row of others.
            if ((isVst3() ? checkBundle() : checkVst2Module()) && checkDescription())
                checkLoadAndUnload();
        }
        else if ((isVst3() ? checkBundle() : checkVst2Module()) && checkDescription())
        {
            if (auto plugin = createInstance("instance.create"))
            {
                checkIdentity(*plugin);
                if (isVst3())
                    tessaly::host::checkVst3HostParameters(*plugin, tessaly::host::sinkFor(report));
                else
                    tessaly::host::checkVst2HostParameters(*plugin, tessaly::host::sinkFor(report));
                checkMidi(*plugin);
                // Has to stay ahead of the keyboard check. That one expects the controllers to
                // have been announced already, in the first blocks played here, and counts any
                // later bend as an error.
                checkEngine(*plugin);
                checkKeyboardControllers(*plugin);
                checkBuses(*plugin);
                checkLatency(*plugin);
                checkRendering(*plugin);
                // The number is the effect's position among the members of slot A.
                // checkEffectRendering writes it into the state and expects to read the same
                // number back. The last argument holds attributes to set on the effect's node.
                checkEffectRendering(*plugin, "chorus", "QXVTarvoChorusNode_SlotA", 1,
                                     {{"VoiceCountOption", 5}});
                checkEffectRendering(*plugin, "delay", "QXVNimbrelDelayNode_SlotA", 2,
                                     {{"NumberOfTaps", 7}, {"EffectsBypassed", 0}, {"EffectType", 1}});
                checkEffectRendering(*plugin, "reverb", "QXVPlenthReverbNode_SlotA", 7,
                                     {{"DuckAmount", 0.5}});
                checkEQLatency(*plugin);
                // On a fresh instance: notes and controllers left by the checks above would
                // come out first (their note-offs, the mod wheel where it stands).
                if (auto fresh = createInstance("arp.instance"))
                    checkArpeggiator(*fresh);
                checkState(*plugin);
                if (auto fresh = createInstance("notes.instance"))
                    checkNotes(*fresh);
                // The smart sub alone after a state restore plays its note's pitch.
                if (auto fresh = createInstance("smart-sub.instance"))
                {
                    // Entered before smartSubHost is called, so the time limit for the restore and
                    // the notes is separate from the one for creating the instance.
                    stage("notes.smart-sub");
                    tessaly::host::checkSmartSubPitchAfterRestore(*fresh, smartSubHost(*fresh),
                                                                  tessaly::host::sinkFor(report));
                }
                // Starts capturing the plug-in's standard error if there is a display. The capture
                // stays open until checkCapturedAssertions below, so messages written while the
                // instance is destroyed are caught as well.
                checkEditor(*plugin);
                if (options.editorWalk)
                    checkEditorWalk();
                stage("instance.destroy");
                // The instance must be gone before the two checks after it. One looks at what its
                // teardown wrote, and the other expects the closing banner as the last line of
                // each instance's log.
                plugin.reset();
                // Gives deletions and callbacks that were posted to the message thread during
                // teardown a chance to run while the standard error is still being captured.
                pumpMessages(100);
                report.pass("instance.destroy");
                checkCapturedAssertions("editor.teardown-assertions");
                checkLogBanners();
            }
            // Comes after the log check, which needs all instances made so far to be finished. It
            // also runs when the first instance could not be created, and then adds its own
            // failures.
            checkSeveralInstances();
        }

        stage("shutdown");
        report.summary((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        return report.failures() == 0 ? 0 : 1;
    }

private:
    // Starts a new named stage for the watchdog. The time limit applies to a stage and not to the
    // whole run, so long checks enter a new one per case, and a hang is reported under the case
    // that caused it.
    void stage(const juce::String& name) { watchdog.enter(name); }

    tessaly::host::StateAndRender smartSubHost(juce::AudioPluginInstance& plugin)
    {
        // The functions refer to this object and to the instance and do not own either. The
        // returned value is meant for use within the call it is passed to, while both are alive.
        return {[this](const juce::MemoryBlock& blob) { return pluginStateOf(blob); },
                [this](const juce::MemoryBlock& blob, const juce::MemoryBlock& state)
                { return withPluginState(blob, state); },
                [&plugin](double rate, double seconds,
                          const std::vector<std::pair<int, juce::MidiMessage>>& events)
                { return renderNotes(plugin, rate, seconds, events); }};
    }

    bool isVst3() const { return options.format == Format::vst3; }
    // The name JUCE's hosting gives the format, and the one the plug-in's log uses.
    juce::String formatName() const { return isVst3() ? "VST3" : "VST"; }

    // The plug-in's own state inside the host's state blob, and the blob with other plug-in data.
    juce::MemoryBlock pluginStateOf(const juce::MemoryBlock& blob) const
    {
        // Both formats wrap the plug-in's data in something of the host's. Going through this pair
        // lets the state checks edit the plug-in's part without knowing the format.
        return isVst3() ? componentStateOf(blob) : vst2ChunkOf(blob);
    }
    juce::MemoryBlock withPluginState(const juce::MemoryBlock& blob, const juce::MemoryBlock& state) const
    {
        return isVst3() ? withComponentState(blob, state) : withVst2Chunk(blob, state);
    }

    //==========================================================================
    bool checkBundle()
    {
        // Returns false when there is no bundle to look at. Problems found inside it are reported,
        // but the run goes on to JUCE's loader.
        stage("bundle");
        const auto path = options.bundle.getFullPathName();
        if (!report.expect(options.bundle.isDirectory(), "bundle.exists", path))
            return false;
        const juce::File library(moduleLibraryPath(path.toStdString()));
        report.expect(library.existsAsFile(), "bundle.library", library.getFullPathName());

        // The module opened directly, as a scanner does before any JUCE hosting code runs.
        stage("module.raw");
        // Kept in a member, since the class entries picked out below are pointers into its list.
        raw = readRawModule(path.toStdString());
        if (!report.expect(raw.loaded, "module.open", raw.loaded ? juce::String(raw.libraryPath) : raw.error))
            return true; // JUCE's loader may still report something more useful

        report.expectEqual(juce::String(raw.vendor), juce::String("Brenvik"), "module.factory-vendor");

        // Both stay null if the factory lists no such class. If a category appears more than once
        // the last entry is used, and the class count below then reports the surplus.
        const RawClassInfo* component = nullptr;
        const RawClassInfo* controller = nullptr;
        for (const auto& c : raw.classes)
        {
            if (c.category == "Audio Module Class")
                component = &c;
            else if (c.category == "Component Controller Class")
                controller = &c;
        }

        report.expect(raw.classes.size() == 2, "module.class-count",
                      juce::String(static_cast<int>(raw.classes.size())) +
                          " classes (component and controller)");

        // Shows the second half of the 16-byte class ID as text. The checks below expect the same
        // ending in the component and the controller.
        const auto suffixOf = [](const RawClassInfo& c)
        { return juce::String(reinterpret_cast<const char*>(c.cid.data() + 8), 8); };
        const auto hexOf = [](const RawClassInfo& c)
        { return juce::String::toHexString(c.cid.data(), 16, 0); };

        if (report.expect(component != nullptr, "classid.audio-module-class",
                          "an \"Audio Module Class\" entry"))
        {
            // Kept for checkDescription, which compares JUCE's two IDs with hashes of these bytes.
            // The flag beside it says whether the comparison is possible at all.
            componentCid = component->cid;
            haveComponentCid = true;
            report.expect(suffixOf(*component) == "WexaTSLY", "classid.component-suffix",
                          "cid " + hexOf(*component) + ", bytes 8..15 \"" + suffixOf(*component) + "\"");
            report.expectEqual(juce::String(component->name), juce::String("Tessaly"),
                               "classid.component-name");
        }
        if (report.expect(controller != nullptr, "classid.controller-class",
                          "a \"Component Controller Class\" entry"))
            report.expect(suffixOf(*controller) == "WexaTSLY", "classid.controller-suffix",
                          "cid " + hexOf(*controller) + ", bytes 8..15 \"" + suffixOf(*controller) + "\"");

        // Three outcomes: a mapping that was queried and does not cover pitch bend is a failure,
        // one that covers it passes, and one that could not be queried is a warning, because
        // nothing is known then.
        if (raw.mappingQueried && !raw.pitchBendMapped)
            report.fail("midi.pitch-bend-mapping",
                        juce::String(raw.mappingDetail) +
                            "; VST3 hosts deliver pitch bend, channel pressure and controllers only through"
                            " mapped parameters, so per-channel pitch bend never reaches the plug-in");
        else if (raw.mappingQueried)
            report.pass("midi.pitch-bend-mapping", raw.mappingDetail);
        else
            report.warn("midi.pitch-bend-mapping", raw.mappingDetail);
        // Refusing numbers outside the range can be judged only if the mapping answered at all, so
        // no result is given otherwise.
        if (raw.mappingQueried)
            report.expect(raw.outOfRangeRefused, "midi.mapping-range",
                          "channels 16 and -1 and controller numbers 130 and -1 refused");
        return true;
    }

    //==========================================================================
    // The shared object opened directly, as a scanner does before any JUCE hosting
    // code runs: its entry point, the effect's identity, the arrangements it takes,
    // one block of audio and its chunk.
    bool checkVst2Module()
    {
        // Returns false when the file is missing and true in all other cases. A module that does
        // not open directly is reported, and JUCE's hosting is still tried.
        stage("module");
        const auto path = options.bundle.getFullPathName();
        if (!report.expect(options.bundle.existsAsFile(), "module.exists", path))
            return false;

        stage("module.raw");
        // Everything judged below was collected in this one call, after which the checks only
        // compare values. A step that did not take place is recognised by its own flag, such as
        // created or rendered.
        const auto info = readRawVst2Module(path.toStdString());
        if (!report.expect(info.loaded, "module.entry-point",
                           info.loaded ? juce::String("VSTPluginMain is exported")
                                       : juce::String(info.error)))
            return true; // JUCE's loader may still report something more useful

        report.expect(info.refusedHostWithoutVersion, "module.no-host-version",
                      info.refusedHostWithoutVersion
                          ? "a host that answers the version query with 0 gets no effect"
                          : "an effect was created for a host without a version");
        // Without an effect none of the values that follow were filled in. Leaving here avoids a
        // list of failures that all have the same cause.
        if (!report.expect(info.created, "module.create",
                           info.created ? juce::String("an effect with the interface's magic")
                                        : juce::String(info.error)))
            return true;

        // Pads to eight digits so that leading zeros are visible: the version prints as
        // 0x00020201.
        const auto hex = [](std::int32_t v)
        { return "0x" + juce::String::toHexString(v).paddedLeft('0', 8); };
        // The ID is four characters packed into a number, the first in the highest byte: 54, 53,
        // 4c and 59 in hexadecimal are T, S, L and Y.
        report.expect(info.uniqueId == static_cast<std::int32_t>(0x54534c59), "module.unique-id",
                      hex(info.uniqueId) + " (\"TSLY\", the plug-in code)");
        // One byte per part of the version number, so 0x00020201 reads as 2, 2 and 1.
        report.expect(info.version == 0x00020201, "module.version", hex(info.version) + " (2.2.1)");
        report.expect(info.numInputs == 2 && info.numOutputs == 2, "module.channels",
                      juce::String(info.numInputs) + " in, " + juce::String(info.numOutputs) + " out");
        report.expect(info.numPrograms == 1, "module.programs", juce::String(info.numPrograms));
        report.expect(info.numParams == 1533, "module.parameters", juce::String(info.numParams));
        // Four flags have to be set and the one for double precision has to be clear. The message
        // lists all five, so a failure shows which of them is off.
        report.expect(info.isSynth && info.hasEditor && info.programChunks && info.canReplacing &&
                          !info.canDoubleReplacing,
                      "module.flags",
                      juce::String("synth ") + (info.isSynth ? "yes" : "no") + ", editor " +
                          (info.hasEditor ? "yes" : "no") + ", chunks " +
                          (info.programChunks ? "yes" : "no") + ", single precision " +
                          (info.canReplacing ? "yes" : "no") + ", double precision " +
                          (info.canDoubleReplacing ? "yes" : "no"));
        report.expect(info.category == 2, "module.category",
                      juce::String(static_cast<int>(info.category)) + " (2: synth)");
        report.expectEqual(juce::String(info.effectName), juce::String("Tessaly"), "module.effect-name");
        report.expectEqual(juce::String(info.product), juce::String("Tessaly"), "module.product");
        report.expectEqual(juce::String(info.vendor), juce::String("Brenvik"), "module.vendor");
        // The answer 1 means yes in this interface. The comparison with exactly 1 does not take
        // other non-zero answers, such as -1 for no, as a yes.
        report.expect(info.canReceiveMidi == 1 && info.canSendMidi == 1 && info.canMpe == 1, "module.can-do",
                      "receive MIDI " + juce::String(info.canReceiveMidi) + ", send MIDI " +
                          juce::String(info.canSendMidi) + ", MPE " + juce::String(info.canMpe));
        report.expect(info.arrangementReported && info.inputIsStereo && info.outputIsStereo &&
                          info.inputChannels == 2 && info.outputChannels == 2,
                      "module.arrangement",
                      info.arrangementReported ? juce::String(info.inputChannels) + " channels in, " +
                                                     juce::String(info.outputChannels) + " out"
                                               : juce::String("none reported"));

        // Mono or stereo in, stereo out; nothing else (and no arrangement that
        // contradicts its own channel count).
        const std::map<std::string, bool> expected = {
            {"mono-in-stereo-out", true},      {"stereo-in-stereo-out", true}, {"stereo-in-mono-out", false},
            {"mono-in-mono-out", false},       {"no-input-stereo-out", false}, {"stereo-in-no-output", false},
            {"inconsistent-stereo-in", false},
        };
        for (const auto& o : info.offers)
        {
            // An offer whose name is not in the table fails whatever the answer was, so a new
            // arrangement in the raw test cannot go unjudged here.
            const auto it = expected.find(o.name);
            const bool wanted = it != expected.end() && it->second;
            report.expect(it != expected.end() && o.accepted == wanted, "module.arrangement." + o.name,
                          juce::String(o.accepted ? "accepted" : "refused") +
                              (o.accepted == wanted
                                   ? ""
                                   : juce::String(wanted ? ", expected accepted" : ", expected refused")));
        }

        // Each pin named inside the interface's fields, whatever the length of its name.
        for (const auto& pin : info.pins)
        {
            // Gives names such as module.pin.input-0, one per pin, so a single bad pin can be told
            // from the others in the report.
            const auto name =
                juce::String("module.pin.") + (pin.input ? "input-" : "output-") + juce::String(pin.index);
            // A pin needs all three: it answered, it wrote inside its fields, and it has a label.
            // A label written past its field counts as a failure even if the text itself reads
            // well.
            report.expect(pin.answered && pin.inBounds && !pin.label.empty(), name,
                          !pin.answered ? juce::String("no properties")
                                        : "\"" + juce::String(pin.label) + "\" / \"" +
                                              juce::String(pin.shortLabel) + "\"" +
                                              (pin.inBounds ? ", inside the structure and its fields"
                                                            : ", written past its field or the structure"));
        }
        // The loop above judges nothing if the list is empty, so having no pins at all needs a
        // check of its own.
        report.expect(!info.pins.empty(), "module.pins",
                      juce::String(static_cast<int>(info.pins.size())) + " pins");

        report.expect(info.rendered && info.renderedFinite, "module.render",
                      !info.rendered ? "no block was rendered"
                                     : (info.renderedFinite ? "one block with a note, finite output"
                                                            : "the block has non-finite or huge samples"));
        // More than eight bytes are required because a chunk holding little besides its starting
        // mark would carry no state. Setting the chunk and reading it again must give the same
        // bytes.
        report.expect(info.chunkSize > 8 && info.chunkMagic == "QXVZ" && info.chunkReadBackIdentical,
                      "module.chunk",
                      juce::String(static_cast<int>(info.chunkSize)) + " bytes starting \"" +
                          juce::String(info.chunkMagic) + "\"" +
                          (info.chunkReadBackIdentical ? ", set back and read again identically"
                                                       : ", read back differently"));
        report.expect(info.closed, "module.close", "effClose, then the library closed");
        return true;
    }

    //==========================================================================
    bool checkDescription()
    {
        // On success this fills the member description, which every later createInstance call
        // uses. It returns false only if the file did not give exactly one plug-in type; wrong
        // values in the description are reported and the run continues.
        stage("description");
        auto* format = formats.getFormat(0);

        const auto path = options.bundle.getFullPathName();
        report.expect(format->fileMightContainThisPluginType(path), "description.recognised",
                      "the " + formatName() + " format recognises " + options.bundle.getFileName());

        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile(types, path);
        if (!report.expect(types.size() == 1, "description.types",
                           juce::String(types.size()) + " plug-in type(s) in " +
                               options.bundle.getFileName()))
        {
            // Loading the plug-in directly gives JUCE's error message.
            juce::PluginDescription guess;
            // Path and format are enough for the loader to try. The scan itself only gives an
            // empty list, while this attempt comes back with a message that says why.
            guess.fileOrIdentifier = path;
            guess.pluginFormatName = formatName();
            juce::String error;
            auto attempt = formats.createPluginInstance(guess, 48000.0, 512, error);
            // The detail goes into a failure of its own, next to the one about the number of
            // types. An instance that does get created here is dropped at the end of this block.
            report.fail("description.load-error", error.isNotEmpty() ? error : "no message from the loader");
            return false;
        }

        description = *types[0];
        report.expectEqual(description.name, juce::String("Tessaly"), "description.name");
        report.expectEqual(description.manufacturerName, juce::String("Brenvik"), "description.manufacturer");
        report.expect(description.isInstrument, "description.is-instrument",
                      description.isInstrument ? "true" : "false");
        // VST3 sub-categories "Instrument|Synth"; VST2 knows only the synth category.
        report.expect(isVst3() ? description.category.contains("Instrument") &&
                                     description.category.contains("Synth")
                               : description.category == "Synth",
                      "description.category", "\"" + description.category + "\"");
        // JUCE reads a VST2 version number as major.minor.bugfix.build.
        report.expectEqual(description.version, juce::String(isVst3() ? "2.2.1" : "2.2.1.0"),
                           "description.version");
        report.expectEqual(description.pluginFormatName, formatName(), "description.format");
        report.expect(description.numInputChannels == 2 && description.numOutputChannels == 2,
                      "description.channels",
                      juce::String(description.numInputChannels) + " in, " +
                          juce::String(description.numOutputChannels) + " out");

        // In the VST2 case JUCE takes both its current and its older ID from the effect's own
        // unique ID, so both must equal the number that the module check expects.
        if (!isVst3())
        {
            // A VST2 host identifies the plug-in by its unique ID, the plug-in code.
            report.expect(description.uniqueId == 0x54534c59 && description.deprecatedUid == 0x54534c59,
                          "description.unique-id", juce::String::toHexString(description.uniqueId));
        }
        else if (haveComponentCid)
        {
            // JUCE's description IDs are hashes of the component class ID; they must
            // match the class that the raw factory listed.
            report.expect(description.deprecatedUid == hashOfClassIdBytes(componentCid),
                          "classid.deprecated-uid", juce::String::toHexString(description.deprecatedUid));
            report.expect(description.uniqueId == hashOfClassIdWords(componentCid), "classid.unique-id",
                          juce::String::toHexString(description.uniqueId));
        }
        else
        {
            // Reported as skipped and not as failed, since the module check has already recorded
            // why the class ID is missing.
            report.skip("classid.unique-id", "the raw module could not be read");
        }
        return true;
    }

    //==========================================================================
    std::unique_ptr<juce::AudioPluginInstance> createInstance(const juce::String& name)
    {
        // Returns null on failure after reporting it under the given name, so callers only test
        // the pointer and leave. A success is reported here for the main instance alone; the
        // others show it through the checks that use them.
        stage(name);
        juce::String error;
        // The rate and block size are starting values. Each check prepares the instance again with
        // the settings it needs.
        auto plugin = formats.createPluginInstance(description, 48000.0, 512, error);
        if (plugin == nullptr)
            report.fail(name,
                        "createPluginInstance failed: " + (error.isNotEmpty() ? error : "(no message)"));
        else if (name == "instance.create")
            report.pass(name, plugin->getName());
        return plugin;
    }

    void checkIdentity(juce::AudioPluginInstance& plugin)
    {
        stage("instance.identity");
        report.expectEqual(plugin.getName(), juce::String("Tessaly"), "instance.name");
        const auto d = plugin.getPluginDescription();
        report.expect(d.uniqueId == description.uniqueId, "instance.description",
                      "the instance describes the same class as the scan");
        // The count and the first and last few names (the whole list is thousands long).
        const auto& parameters = plugin.getParameters();
        juce::StringArray names;
        for (int i = 0; i < parameters.size(); ++i)
        {
            // With more than twelve parameters the first six and the last six are named and the
            // rest becomes one ellipsis. For 20 parameters that is 0 to 5 and 14 to 19.
            if (parameters.size() > 12 && i >= 6 && i < parameters.size() - 6)
            {
                if (i == 6)
                    names.add("...");
                continue;
            }
            names.add("\"" + parameters[i]->getName(64) + "\"");
        }
        report.info("instance.parameters",
                    juce::String(parameters.size()) + " host parameters" +
                        (names.isEmpty() ? juce::String() : ": " + names.joinIntoString(", ")));
    }

    void checkMidi(juce::AudioPluginInstance& plugin)
    {
        stage("midi");
        report.expect(plugin.acceptsMidi(), "midi.accepts", plugin.acceptsMidi() ? "true" : "false");
        report.expect(plugin.producesMidi(), "midi.produces", plugin.producesMidi() ? "true" : "false");
    }

    //==========================================================================
    // The engine as built: host MIDI comes back through the engine's MIDI path
    // at its positions, and the plug-in's input reaches no output (it feeds
    // only the envelope followers and the shifters' sidechains).
    void checkEngine(juce::AudioPluginInstance& plugin)
    {
        stage("engine");
        // Releasing before preparing makes the plug-in start up anew, whatever rate or block size
        // the previous check left behind.
        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        // The notes sent here play oscillator A; at its lowest level it is silent.
        auto* level = parameterNamed(plugin, "Osc A Level");
        // The level is remembered so that it can be put back at the end. The pointer may be null;
        // the notes then sound, and the check for a silent output shows it.
        const float levelBefore = level != nullptr ? level->getValue() : 0.0f;
        if (level != nullptr)
            level->setValueNotifyingHost(0.0f);
        const int numChannels =
            juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        // Both lists hold the position counted from the start of the run. That makes a note
        // returned in the right block at the wrong sample, or in a later block, differ from what
        // was sent.
        std::vector<std::pair<int, int>> sent, received; // (absolute position, note)
        float loudest = 0.0f;
        runOnAudioThread(
            [&]
            {
                juce::AudioBuffer<float> block(numChannels, 512);
                juce::MidiBuffer midi;
                for (int b = 0; b < 40; ++b)
                {
                    block.clear();
                    for (int ch = 0; ch < plugin.getTotalNumInputChannels(); ++ch)
                        for (int i = 0; i < 512; ++i)
                            block.setSample(ch, i, 0.5f * static_cast<float>(std::sin(0.05 * (b * 512 + i))));
                    midi.clear();
                    // Blocks 1, 5, 9 and so on to 37 each send one note, which makes ten in 40
                    // blocks.
                    if (b % 4 == 1)
                    {
                        // Spreads the notes over the block: block 1 sends at sample 97, block 5 at
                        // 485 and block 9 at 361. The note number rises with the block, so no two
                        // are alike and a swap or a repeat would be noticed.
                        const int position = (b * 97) % 512;
                        const int note = 40 + b;
                        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)),
                                      position);
                        sent.emplace_back(b * 512 + position, note);
                    }
                    plugin.processBlock(block, midi);
                    // After the call the buffer holds the plug-in's output. Only note-ons are
                    // collected, so controllers that the plug-in sends by itself do not disturb
                    // the comparison.
                    for (const auto metadata : midi)
                    {
                        const auto message = metadata.getMessage();
                        if (message.isNoteOn())
                            received.emplace_back(b * 512 + metadata.samplePosition, message.getNoteNumber());
                    }
                    // The first blocks may still be starting up.
                    if (b >= 4)
                        for (int ch = 0; ch < plugin.getTotalNumOutputChannels(); ++ch)
                            loudest = juce::jmax(loudest, block.getMagnitude(ch, 0, 512));
                }
            });
        // The lists must agree in count, order, position and note number. One note that is late by
        // a single sample is enough to fail.
        report.expect(received == sent, "engine.midi-path",
                      juce::String(static_cast<int>(received.size())) + " of " +
                          juce::String(static_cast<int>(sent.size())) + " notes back at their positions");
        // Compares with exactly zero. Any trace of the input, however quiet, makes the largest
        // sample non-zero.
        report.expect(loudest == 0.0f, "engine.input-not-heard",
                      "largest output sample " + juce::String(loudest) + " with the input playing");
        // Puts the level back, since the same instance goes on to the rendering and state checks.
        if (level != nullptr)
            level->setValueNotifyingHost(levelBefore);
        plugin.releaseResources();
    }

    //==========================================================================
    // The keyboard state's two controllers: the plug-in tells its MIDI output
    // where pitch bend and mod wheel stand once when its nodes are prepared,
    // then only when the parameters move. Automating "Keyboard Pitch Bend" sends one bend; a
    // host bend sets the parameter and is not answered by another.
    void checkKeyboardControllers(juce::AudioPluginInstance& plugin)
    {
        stage("keyboard");
        juce::AudioProcessorParameter* pitchbend = nullptr;
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(64) == "Keyboard Pitch Bend")
                pitchbend = parameter;
        report.expect(pitchbend != nullptr, "keyboard.pitchbend-parameter",
                      pitchbend != nullptr ? "found" : "no parameter is named \"Keyboard Pitch Bend\"");
        // Everything below moves or reads this parameter, so nothing can be tested without it.
        if (pitchbend == nullptr)
            return;

        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        const int numChannels =
            juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        // The channel-1 pitch bends of each block's MIDI output, as 14-bit values.
        std::vector<std::vector<int>> bends;
        // Runs a number of blocks and adds one list of bends per block. The lists pile up across
        // calls, so they are cleared before each experiment to make index 0 its first block.
        const auto runBlocks = [&](int count, std::function<void(int, juce::MidiBuffer&)> fill)
        {
            runOnAudioThread(
                [&]
                {
                    juce::AudioBuffer<float> block(numChannels, 512);
                    juce::MidiBuffer midi;
                    for (int b = 0; b < count; ++b)
                    {
                        block.clear();
                        midi.clear();
                        fill(b, midi);
                        plugin.processBlock(block, midi);
                        // An empty list is added for a block without bends too. That keeps the
                        // index equal to the block number, which the last experiment relies on.
                        std::vector<int> found;
                        for (const auto metadata : midi)
                        {
                            const auto message = metadata.getMessage();
                            // Leaves out other channels and other messages, such as the mod wheel,
                            // which may come out of the same path.
                            if (message.isPitchWheel() && message.getChannel() == 1)
                                found.push_back(message.getPitchWheelValue());
                        }
                        bends.push_back(found);
                    }
                });
        };
        const auto noMidi = [](int, juce::MidiBuffer&) {};

        // The first blocks after the engine's prepare (in the engine check) told the synth; with
        // nothing moved since, nothing is sent.
        runBlocks(4, noMidi);
        int unchanged = 0;
        for (const auto& block : bends)
            unchanged += static_cast<int>(block.size());
        report.expect(unchanged == 0, "keyboard.quiet-while-unchanged",
                      juce::String(unchanged) + " bends sent while the parameter stood still");

        bends.clear();
        // The upper end of the parameter corresponds to the largest 14-bit bend, 16383, which is
        // what the blocks below must send exactly once.
        pitchbend->setValueNotifyingHost(1.0f);
        // Gives anything the change posts to the message thread time to run before the next blocks
        // are played.
        pumpMessages(50);
        runBlocks(4, noMidi);
        int sent = 0;
        // Starts as true and stays true if no bend arrives at all, so it is judged together with
        // the count being exactly 1.
        bool allFull = true;
        for (const auto& block : bends)
            for (int value : block)
            {
                ++sent;
                allFull = allFull && value == 16383;
            }
        report.expect(sent == 1 && allFull, "keyboard.pitchbend-automation",
                      juce::String(sent) + " bends sent after automating the parameter to its end" +
                          (allFull ? juce::String() : juce::String(", not all at 16383")));

        bends.clear();
        runBlocks(4,
                  [](int b, juce::MidiBuffer& midi)
                  {
                      if (b == 0)
                          midi.addEvent(juce::MidiMessage::pitchWheel(1, 4096), 100);
                  });
        pumpMessages(100);
        // Block 0 contains the host's own bend on its way through. An answer from the plug-in
        // could come only in the later blocks, so the count starts at block 1.
        int answered = 0;
        for (size_t b = 1; b < bends.size(); ++b)
            answered += static_cast<int>(bends[b].size());
        const float value = pitchbend->getValue();
        // A bend of 4096 out of 16383 is a parameter value of about 0.25. This is reported as
        // information and not judged.
        const bool reached = std::abs(value - 4096.0f / 16383.0f) < 1.0e-4f;
        // Block 0 must contain exactly one bend with the value that was sent. A lost, doubled or
        // altered bend makes the lists differ.
        const bool passed = !bends.empty() && bends[0] == std::vector<int>{4096};
        report.expect(passed, "keyboard.host-bend-passes",
                      passed ? "the host's bend comes out of the MIDI path as it went in"
                             : "the host's bend did not come out of the MIDI path once");
        report.expect(answered == 0, "keyboard.host-bend-unanswered",
                      juce::String(answered) + " bends sent after the host's own");
        report.info(
            "keyboard.host-bend-parameter",
            "after a host bend to 4096 the host reads the parameter at " + juce::String(value) +
                (reached ? " (its value)" : " (the host is not told of bends set on the audio thread)"));
        plugin.releaseResources();
    }

    //==========================================================================
    void checkBuses(juce::AudioPluginInstance& plugin)
    {
        stage("buses");
        using Set = juce::AudioChannelSet;
        // Bus layouts are changed while the plug-in is not prepared, so this comes before the
        // first attempt.
        plugin.releaseResources();

        const auto describeBus = [](juce::AudioProcessor::Bus* bus)
        {
            return bus == nullptr
                       ? juce::String("none")
                       : "\"" + bus->getName() + "\", " + bus->getCurrentLayout().getDescription() +
                             (bus->isEnabled() ? "" : " (disabled)");
        };

        // VST2 has no buses, only pins: JUCE's hosting names each side after the
        // label of its first pin (the plug-in's bus name and the channel, "Sidechain L").
        const auto busNamed = [this](juce::AudioProcessor::Bus* bus, const juce::String& name)
        { return isVst3() ? bus->getName() == name : bus->getName().startsWith(name); };

        report.expectEqual(plugin.getBusCount(true), 1, "buses.input-count");
        report.expectEqual(plugin.getBusCount(false), 1, "buses.output-count");
        auto* in = plugin.getBus(true, 0);
        auto* out = plugin.getBus(false, 0);
        report.expect(in != nullptr && busNamed(in, "Sidechain") && in->getCurrentLayout() == Set::stereo(),
                      "buses.input", describeBus(in));
        report.expect(out != nullptr && busNamed(out, "Output") && out->getCurrentLayout() == Set::stereo(),
                      "buses.output", describeBus(out));
        // The cases below describe one input bus and one output bus. With any other number of
        // buses their layouts would not fit the plug-in, and each case would fail for the same
        // reason.
        if (in == nullptr || out == nullptr || plugin.getBusCount(true) != 1 ||
            plugin.getBusCount(false) != 1)
            return;

        // VST3 lets a host deactivate any bus (IComponent::activateBus cannot be refused:
        // the framework's wrapper keeps a layout the processor supports and feeds it
        // silence), so a layout with a deactivated bus is applied; it must still render.
        // A VST2 host applies any layout with no more channels than the plug-in has pins;
        // the plug-in then refuses the arrangement (module.arrangement.*) and keeps stereo
        // in and out, and it must still render.
        enum class Expect
        {
            accepted,
            refused,
            hostMayApply
        };
        // One layout to offer and what should become of it. The name becomes part of the names of
        // up to three checks: the query, the application and the render.
        struct Case
        {
            const char* name;
            Set input;
            Set output;
            Expect expect;
        };
        // Mono output is the layout where the formats part ways: the VST3 plug-in must refuse it,
        // while a VST2 host may apply it on its own side.
        const auto refusedByPlugin = isVst3() ? Expect::refused : Expect::hostMayApply;
        const Case cases[] = {
            {"mono-in-stereo-out", Set::mono(), Set::stereo(), Expect::accepted},
            {"stereo-in-stereo-out", Set::stereo(), Set::stereo(), Expect::accepted},
            {"stereo-in-mono-out", Set::stereo(), Set::mono(), refusedByPlugin},
            {"mono-in-mono-out", Set::mono(), Set::mono(), refusedByPlugin},
            {"stereo-in-5.1-out", Set::stereo(), Set::create5point1(), Expect::refused},
            {"5.1-in-stereo-out", Set::create5point1(), Set::stereo(), Expect::refused},
            {"disabled-in-stereo-out", Set::disabled(), Set::stereo(), Expect::hostMayApply},
            {"stereo-in-disabled-out", Set::stereo(), Set::disabled(), Expect::hostMayApply},
        };

        const auto layoutOf = [](const Set& i, const Set& o)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(i);
            layout.outputBuses.add(o);
            return layout;
        };
        const auto verdict = [](bool accepted) { return accepted ? juce::String("accepted") : "refused"; };

        for (const auto& c : cases)
        {
            const auto layout = layoutOf(c.input, c.output);
            const auto name = juce::String("buses.layout.") + c.name;
            // This only asks. The layout is applied two lines below, and the layouts read before
            // and after show whether the answer and the effect belong together.
            const bool supported = plugin.checkBusesLayoutSupported(layout);
            const auto before = plugin.getBusesLayout();
            const bool applied = plugin.setBusesLayout(layout);
            const auto after = plugin.getBusesLayout();

            // A refusal has to leave the old layout in place. A half-applied one would also spoil
            // every case that follows.
            if (c.expect == Expect::refused)
            {
                report.expect(!supported, name + ".check",
                              verdict(supported) + (supported ? ", expected refused" : ""));
                report.expect(
                    !applied && after == before, name + ".apply",
                    applied ? "setBusesLayout accepted it"
                            : (after == before ? "refused, layout unchanged" : "refused, layout changed"));
                continue;
            }

            // Here the answer to the query, the result of applying it and the layout read back
            // must all say yes.
            if (c.expect == Expect::accepted)
            {
                report.expect(supported, name + ".check",
                              verdict(supported) + (supported ? "" : ", expected accepted"));
                report.expect(applied && after == layout, name + ".apply",
                              applied ? (after == layout ? "applied" : "applied, but the layout differs")
                                      : "setBusesLayout refused it");
            }
            else
            {
                report.info(name + ".check",
                            verdict(supported) + (isVst3() ? " (VST3 bus deactivation)"
                                                           : " (by the host; VST2 has pins only)"));
                // No particular answer is demanded, only a consistent one: the call reports
                // success exactly when the new layout is in force, and after a refusal the old one
                // is still there.
                report.expect(applied == (after == layout) && (applied || after == before), name + ".apply",
                              applied ? "applied" : "refused, layout unchanged");
            }

            if (applied)
            {
                stage(name + ".render");
                const double rate = 48000.0;
                // Prepared after the layout was applied and before the renderer is built. The
                // renderer takes its channel counts from the plug-in as it is at that moment.
                plugin.prepareToPlay(rate, 256);
                // A quarter of a second is enough here, as the question is whether the layout
                // renders at all. Rates and block sizes are covered by checkRendering.
                Renderer renderer(plugin, rate, 256, static_cast<juce::int64>(rate * 0.25), 11);
                runOnAudioThread([&] { renderer.renderAll([] { return 256; }); });
                plugin.releaseResources();
                report.expect(renderer.result.problem.isEmpty(), name + ".render",
                              renderer.result.problem.isEmpty() ? renderer.result.describe()
                                                                : renderer.result.problem);
                // Back to stereo after each applied case, so that the next one starts from the
                // same layout.
                plugin.setBusesLayout(layoutOf(Set::stereo(), Set::stereo()));
            }
        }

        const auto standard = layoutOf(Set::stereo(), Set::stereo());
        report.expect(plugin.setBusesLayout(standard) && plugin.getBusesLayout() == standard, "buses.restore",
                      "back to stereo side-chain and stereo output");
    }

    //==========================================================================
    int preparedLatency(juce::AudioPluginInstance& plugin, double rate, int block)
    {
        // Releases and prepares anew, then reads the latency after the message loop has run.
        // Reading it straight away could give the value of the previous settings.
        plugin.releaseResources();
        plugin.prepareToPlay(rate, block);
        // Latency changes travel back to the host through the message loop.
        pumpMessages(100);
        return plugin.getLatencySamples();
    }

    void checkLatency(juce::AudioPluginInstance& plugin)
    {
        stage("latency");
        const int first = preparedLatency(plugin, 48000.0, 512);
        report.expect(first >= 0, "latency.non-negative", juce::String(first) + " samples at 48000 Hz, 512");
        // The same settings twice must give the same figure; a value that grows with each
        // preparation would show here.
        const int second = preparedLatency(plugin, 48000.0, 512);
        report.expect(second == first, "latency.stable",
                      "re-prepared: " + juce::String(second) + " (first " + juce::String(first) + ")");
        const int other = preparedLatency(plugin, 96000.0, 64);
        report.expect(other >= 0, "latency.other-settings", juce::String(other) + " samples at 96000 Hz, 64");
        // Returns to the first settings after a different rate and block size. The latency must
        // depend on the settings in use and not on those that came before.
        const int back = preparedLatency(plugin, 48000.0, 512);
        report.expect(back == first, "latency.restored",
                      "back at 48000 Hz, 512: " + juce::String(back) + " (first " + juce::String(first) +
                          ")");
        plugin.releaseResources();
    }

    //==========================================================================
    // Prepared anew at the rate, then blocks of one size on the audio thread; the
    // check is named by the prefix, the rate and the block size.
    void checkFixedBlocks(juce::AudioPluginInstance& plugin, const juce::String& prefix, double rate,
                          int block, double seconds, juce::int64 seed)
    {
        // Gives names such as render.44100.441, so a failure shows the settings that caused it.
        const auto name = prefix + juce::String(static_cast<int>(rate)) + "." + juce::String(block);
        stage(name);
        plugin.releaseResources();
        plugin.prepareToPlay(rate, block);
        // Built after the plug-in was prepared with the same rate and block size, as the renderer
        // expects. The seed picks the performance, so each run has its own but repeats it the next
        // time.
        Renderer renderer(plugin, rate, block, static_cast<juce::int64>(rate * seconds), seed);
        runOnAudioThread([&] { renderer.renderAll([block] { return block; }); });
        report.expect(renderer.result.problem.isEmpty(), name,
                      renderer.result.problem.isEmpty() ? renderer.result.describe()
                                                        : renderer.result.problem);
    }

    void checkRendering(juce::AudioPluginInstance& plugin)
    {
        // The full run covers three rates with thirteen block sizes, 39 renders of half a second.
        // The quick one covers a single rate with five sizes for a tenth of a second each.
        const std::vector<double> rates =
            options.quick ? std::vector<double>{48000.0} : std::vector<double>{44100.0, 48000.0, 96000.0};
        const std::vector<int> blockSizes =
            options.quick ? std::vector<int>{1, 3, 64, 441, 4096}
                          : std::vector<int>{1, 2, 3, 16, 64, 100, 128, 256, 441, 512, 1024, 2048, 4096};
        const double secondsPerRun = options.quick ? 0.1 : 0.5;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Counts up through all runs, so no two play the same notes, while the same options give
        // the same sequence each time.
        juce::int64 seed = 1;

        for (const double rate : rates)
        {
            for (const int block : blockSizes)
            {
                checkFixedBlocks(plugin, "render.", rate, block, secondsPerRun, seed++);
            }

            // Block sizes that change every block, up to the prepared maximum.
            const auto name = "render." + juce::String(static_cast<int>(rate)) + ".varying";
            // One preparation for the largest size has to serve all smaller ones that follow. This
            // differs from the runs above, which prepare for exactly the size they use.
            stage(name);
            plugin.releaseResources();
            plugin.prepareToPlay(rate, 4096);
            // The block sizes come from a generator of their own, seeded by the rate. They repeat
            // from run to run and do not depend on the notes.
            juce::Random sizes(0x7e55a1 + static_cast<int>(rate));
            Renderer renderer(plugin, rate, 4096,
                              static_cast<juce::int64>(rate * (options.quick ? 0.5 : 2.0)), seed++);
            runOnAudioThread(
                [&]
                {
                    renderer.renderAll(
                        [&sizes]
                        {
                            // Mostly anywhere in 1..4096, with small blocks more often than chance.
                            return sizes.nextInt(6) == 0 ? 1 + sizes.nextInt(16) : 1 + sizes.nextInt(4096);
                        });
                });
            report.expect(renderer.result.problem.isEmpty(), name,
                          renderer.result.problem.isEmpty() ? renderer.result.describe()
                                                            : renderer.result.problem);
        }

        // Empty blocks happen (hosts flush parameters with them); they must be harmless.
        stage("render.empty-blocks");
        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        bool emptyOk = true;
        runOnAudioThread(
            [&]
            {
                // Has the right number of channels but no samples, so a plug-in that reads sample
                // 0 without looking at the length would be caught.
                juce::AudioBuffer<float> empty(
                    juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 0);
                juce::MidiBuffer midi;
                for (int i = 0; i < 8; ++i)
                    plugin.processBlock(empty, midi);
                // Normal blocks follow on the same thread, because a zero-length block might do
                // its damage only in the next one. It is built and destroyed in here, so its play
                // head is taken back before the thread's work ends.
                Renderer after(plugin, 48000.0, 512, 4800, 99);
                after.renderAll([] { return 512; });
                emptyOk = after.result.problem.isEmpty();
            });
        report.expect(emptyOk, "render.empty-blocks", "8 zero-length blocks, then normal rendering");

        report.info("render.time",
                    juce::String((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 2) +
                        " s for all rendering runs");
        plugin.releaseResources();
    }

    //==========================================================================
    // An effect in slot A (its position among the slot's members), as a
    // project that uses it restores it through the plug-in's state with the
    // given settings, rendered at every rate and block size; the state from
    // before is restored afterwards.
    void checkEffectRendering(juce::AudioPluginInstance& plugin, const juce::String& label,
                              const juce::String& nodeTag, int position,
                              const std::vector<std::pair<const char*, juce::var>>& settings)
    {
        // Any check name built from this prefix carries the effect's label, as in
        // render.delay.48000.64.
        const auto prefix = "render." + label + ".";
        stage(prefix + "state");
        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        juce::MemoryBlock original;
        // The state from before is kept in the host's own form, so it can be handed back at the
        // end without being taken apart.
        plugin.getStateInformation(original);
        const auto own = pluginStateOf(original);
        // Null if the plug-in's data cannot be read as XML. The tests below are ordered so that
        // nothing touches the tree in that case.
        auto xml = QXVStateBlob::toXml(own);
        auto* node = xml != nullptr ? findElement(*xml, nodeTag) : nullptr;
        // selectInSlotA changes the tree as well as testing it: it routes the slot through this
        // node. It is called only once the node was found.
        if (!report.expect(node != nullptr && selectInSlotA(*xml, position, nodeTag), prefix + "state",
                           "slot A routed through the " + label +
                               ", and its settings, in the plug-in's state"))
            return;
        // The settings are written into the same tree, so the routing and the effect's settings
        // arrive in the plug-in in a single load.
        for (const auto& [key, value] : settings)
            node->setAttribute(key, value.toString());
        juce::MemoryBlock edited;
        // Writes JUCE's binary XML and not the deflated form in which the plug-in saves its state.
        // Loading the edited state therefore needs the plug-in to accept both.
        juce::AudioProcessor::copyXmlToBinary(*xml, edited);
        const auto selecting = withPluginState(original, edited);
        plugin.setStateInformation(selecting.getData(), static_cast<int>(selecting.getSize()));

        juce::MemoryBlock applied;
        plugin.getStateInformation(applied);
        const auto appliedOwn = pluginStateOf(applied);
        auto back = QXVStateBlob::toXml(appliedOwn);
        auto* backSlot = back != nullptr ? findElement(*back, "SlotA") : nullptr;
        // The default of -1 makes a missing attribute fail like a wrong one. Without this check a
        // plug-in that ignored the state would render its default sound and pass.
        report.expect(backSlot != nullptr && backSlot->getIntAttribute("ActiveSlot", -1) == position &&
                          backSlot->getIntAttribute("Bypassed", -1) == 0,
                      prefix + "state", "slot A holds the " + label + " after the state was applied");

        const std::vector<double> rates =
            options.quick ? std::vector<double>{48000.0} : std::vector<double>{44100.0, 48000.0, 96000.0};
        const double secondsPerRun = options.quick ? 0.1 : 0.25;
        // Starts well away from the seeds of the plain rendering runs, so the effects are played
        // with performances of their own.
        juce::int64 seed = 101;
        for (const double rate : rates)
        {
            for (const int block : {1, 64, 512, 4096})
            {
                checkFixedBlocks(plugin, prefix, rate, block, secondsPerRun, seed++);
            }
        }

        stage(prefix + "restore");
        // Loads the original state, so the effect does not stay in the slot for the checks after
        // this one.
        plugin.setStateInformation(original.getData(), static_cast<int>(original.getSize()));
        plugin.releaseResources();
    }

    //==========================================================================
    // The MIDI manipulator heard by the host, with the processed MIDI sent out
    // ("OutputProcessedMidi") and the manipulator's settings written into the
    // plug-in's state. At 120 bpm and 48 kHz the arpeggiator plays 60, 64 and
    // 67, held from absolute 612, as steps of 12,000 samples from 611 (a key
    // pressed on a block's first sample starts its first step on it), each
    // ended 6,000 samples later, for every block size; the long runs show the
    // steps keep their samples for ten minutes (the 2,400th step exactly).
    // Then the chord generator alone and both ways of chaining the two.
    using TimedMidi = std::vector<std::pair<juce::int64, juce::MidiMessage>>;

    // Renders `total` samples at 48 kHz with the transport playing at 120 bpm:
    // the first block is `firstBlock` samples, the rest come from `nextSize`;
    // the events go in at their absolute positions. Returns the MIDI output at
    // absolute positions; `keyOnBlockStart` tells whether the first event fell
    // on its block's first sample.
    TimedMidi renderManipulator(juce::AudioPluginInstance& plugin, juce::int64 total, int maxBlock,
                                int firstBlock, const std::function<int()>& nextSize, const TimedMidi& events,
                                bool& keyOnBlockStart)
    {
        // Filled on the audio thread and read after runOnAudioThread has returned, so no lock is
        // needed.
        TimedMidi out;
        keyOnBlockStart = false;
        runOnAudioThread(
            [&]
            {
                TestPlayHead playHead;
                playHead.setSampleRate(48000.0);
                // The play head lives inside this function on the audio thread. It must be taken
                // back before the function ends, which the call after the loop does.
                plugin.setPlayHead(&playHead);
                juce::AudioBuffer<float> buffer(
                    juce::jmax(1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                    maxBlock);
                juce::MidiBuffer midi;
                // Makes room ahead, so the buffer does not have to grow while blocks are being
                // rendered.
                midi.ensureSize(65536);
                size_t next = 0;
                for (juce::int64 now = 0; now < total;)
                {
                    // The first block has a size of its own so that the key can fall at a known
                    // place in the second one. Later sizes are limited to the prepared maximum,
                    // and the last block is cut to end on the total.
                    const int n = static_cast<int>(juce::jmin<juce::int64>(
                        now == 0 ? firstBlock : juce::jlimit(1, maxBlock, nextSize()), total - now));
                    juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                                   n);
                    block.clear();
                    midi.clear();
                    // Expects the events in ascending time. One that is out of order would hold
                    // back all those behind it until its own block comes.
                    for (; next < events.size() && events[next].first < now + n; ++next)
                    {
                        // Looks at the first event alone, since the expected start of the steps
                        // depends on where the first key falls within its block.
                        if (next == 0)
                            keyOnBlockStart = events[next].first == now;
                        midi.addEvent(events[next].second, static_cast<int>(events[next].first - now));
                    }
                    playHead.setTime(now);
                    plugin.processBlock(block, midi);
                    // Block positions become absolute here, so outputs rendered with different
                    // block sizes can be compared directly.
                    for (const auto metadata : midi)
                        out.emplace_back(now + metadata.samplePosition, metadata.getMessage());
                    now += n;
                }
                plugin.setPlayHead(nullptr);
            });
        return out;
    }

    // The events as "position: bytes" lines, ordered by position and then bytes.
    static juce::StringArray describeTimedMidi(const TimedMidi& events)
    {
        // Positions are padded to twelve digits so that sorting as text is also sorting by time.
        // Sample 612 with a note-on for 60 becomes 000000000612: 90 3c 64. Events of the same
        // sample end up in the order of their bytes, so their order within a sample is not judged.
        juce::StringArray lines;
        for (const auto& [at, message] : events)
            lines.add(juce::String(at).paddedLeft('0', 12) + ": " +
                      juce::String::toHexString(message.getRawData(), message.getRawDataSize()));
        lines.sort(false);
        return lines;
    }

    static juce::String firstLineDifference(const juce::StringArray& actual,
                                            const juce::StringArray& expected)
    {
        // Runs to the longer of the two lists. Reading past the end of a StringArray gives an
        // empty string, so a missing or surplus event shows up as a difference as well.
        for (int i = 0; i < juce::jmax(actual.size(), expected.size()); ++i)
            if (actual[i] != expected[i])
                return "event " + juce::String(i) + ": got \"" + actual[i] + "\", expected \"" + expected[i] +
                       "\" (" + juce::String(actual.size()) + " events, " + juce::String(expected.size()) +
                       " expected)";
        return juce::String(actual.size()) + " events, as expected";
    }

    // The state with the processed MIDI sent to the host and these manipulator settings.
    bool applyManipulatorState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& original,
                               const std::vector<std::pair<const char*, int>>& settings,
                               const juce::String& name)
    {
        // Starts from the untouched state each time, so no setting of an earlier case reaches a
        // later one.
        const auto own = pluginStateOf(original);
        auto xml = QXVStateBlob::toXml(own);
        auto* synth = xml != nullptr ? findElement(*xml, "QXVTessalyNode_Main") : nullptr;
        auto* manipulator = xml != nullptr ? findElement(*xml, "QXVMidiManipulatorNode_Main") : nullptr;
        if (!report.expect(synth != nullptr && manipulator != nullptr, name + ".state",
                           "the synth's and the MIDI manipulator's settings in the plug-in's state"))
            return false;
        // Without this the processed notes would not come back to the host, and none of the checks
        // that use this function would have anything to compare.
        synth->setAttribute("OutputProcessedMidi", 1);
        // The three switches are cleared first and the case's own settings are written over them,
        // so a case needs to name only what it turns on.
        for (const char* key : {"ArpActive", "ChordActive", "RouteArpIntoChord"})
            manipulator->setAttribute(key, 0);
        for (const auto& [key, value] : settings)
            manipulator->setAttribute(key, value);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary(*xml, edited);
        const auto state = withPluginState(original, edited);
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        // Gives the part of the restore that is left to the message thread time to finish before
        // the state is read back.
        pumpMessages(50);

        juce::MemoryBlock applied;
        plugin.getStateInformation(applied);
        const auto appliedOwn = pluginStateOf(applied);
        auto back = QXVStateBlob::toXml(appliedOwn);
        auto* backSynth = back != nullptr ? findElement(*back, "QXVTessalyNode_Main") : nullptr;
        auto* backManipulator = back != nullptr ? findElement(*back, "QXVMidiManipulatorNode_Main") : nullptr;
        // The state is read back and compared setting by setting. A plug-in that dropped one would
        // otherwise be reported later as playing wrong notes, which is harder to trace.
        bool kept = backSynth != nullptr && backManipulator != nullptr &&
                    backSynth->getBoolAttribute("OutputProcessedMidi");
        for (const auto& [key, value] : settings)
            kept = kept && backManipulator->getIntAttribute(key, -1) == value;
        return report.expect(kept, name + ".state-kept", "the settings kept after the state was applied");
    }

    void checkArpeggiator(juce::AudioPluginInstance& plugin)
    {
        stage("arp.state");
        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        juce::MemoryBlock original;
        plugin.getStateInformation(original);
        plugin.releaseResources();
        if (!applyManipulatorState(plugin, original, {{"ArpActive", 1}}, "arp"))
            return;

        // The key falls on sample 100 of the second block of 512. At 120 bpm and 48000 Hz a
        // quarter note has 24000 samples, so a step is an eighth note and the gate is half of it.
        constexpr juce::int64 keyAt = 612, step = 12000, gate = 6000;
        const juce::uint8 controllers[] = {0xe0, 0x00, 0x40, 0xb0, 0x01, 0x00};
        // What the plug-in sends by itself at the very start after it was prepared. Every expected
        // list below begins with these two, or a correct output would have two events too many.
        const TimedMidi startingControllers{{0, juce::MidiMessage(controllers, 3)},
                                            {0, juce::MidiMessage(controllers + 3, 3)}};
        const int notes[] = {60, 64, 67};
        // One block size and how many steps to follow with it. Small blocks cost far more calls
        // for the same time, so their runs are kept shorter.
        struct Run
        {
            const char* name;
            int blockSize; // 0: random lengths from 1 to 4096
            int lastStep;
        };
        // The long runs on the VST3 build; the VST2 build, which shares the engine, and a quick check play
        // shorter ones.
        const std::vector<Run> runs = options.quick || !isVst3()
                                          ? std::vector<Run>{{"512", 512, 40}, {"1", 1, 3}, {"random", 0, 40}}
                                          : std::vector<Run>{{"512", 512, 2400},
                                                             {"1", 1, 8},
                                                             {"64", 64, 60},
                                                             {"4096", 4096, 60},
                                                             {"random", 0, 2400}};
        for (const auto& run : runs)
        {
            const auto name = juce::String("arp.steps.") + run.name;
            stage(name);
            // A run with random lengths is prepared for the longest block it may draw, which is
            // 4096.
            const int maxBlock = run.blockSize > 0 ? run.blockSize : 4096;
            plugin.prepareToPlay(48000.0, maxBlock);
            juce::Random random(38 + run.lastStep);
            const auto nextSize = [&]
            { return run.blockSize > 0 ? run.blockSize : 1 + random.nextInt(4096); };
            // All steps and their gates, then the keys released between two steps.
            const juce::int64 releaseAt = keyAt - 1 + step * run.lastStep + gate + 1000;
            // For 40 steps the release falls on sample 487611. That is 1000 samples after the last
            // gate ended and 5000 before the next step would start, so the release can neither cut
            // a note short nor let another begin.
            TimedMidi in;
            for (int note : notes)
                in.emplace_back(keyAt, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)));
            for (int note : notes)
                in.emplace_back(releaseAt, juce::MidiMessage::noteOff(1, note));
            bool keyOnBlockStart = false;
            const auto started = juce::Time::getMillisecondCounterHiRes();
            // Renders one more second after the release, so that a note which starts too late or
            // never ends appears in the output.
            const auto out = renderManipulator(plugin, releaseAt + 48000, maxBlock,
                                               run.blockSize > 0 ? juce::jmin(run.blockSize, 512) : 512,
                                               nextSize, in, keyOnBlockStart);
            const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

            // With blocks of one sample each sample starts a block, so the steps begin on 612
            // itself. In the runs where the key falls inside a block they begin on 611.
            const juce::int64 first = keyOnBlockStart ? keyAt : keyAt - 1;
            TimedMidi expected = startingControllers;
            // Step k is computed from the start and not from the step before it, so a drift of one
            // sample anywhere in the long runs shows. Step 2400 has to fall on sample 28800611.
            for (int k = 0; k <= run.lastStep; ++k)
            {
                const auto at = first + step * k;
                const int note = notes[k % 3];
                expected.emplace_back(at, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)));
                expected.emplace_back(at + gate, juce::MidiMessage::noteOff(1, note));
            }
            const auto actualLines = describeTimedMidi(out);
            // Both lists pass through the same sorting, so the expected note-ons and note-offs can
            // be written down step by step without regard to their order in time.
            const auto expectedLines = describeTimedMidi(expected);
            report.expect(actualLines == expectedLines, name,
                          firstLineDifference(actualLines, expectedLines) + "; steps 0 to " +
                              juce::String(run.lastStep) + " from " + juce::String(first) + " over " +
                              juce::String(static_cast<double>(releaseAt) / 48000.0, 1) + " s, rendered in " +
                              juce::String(seconds, 1) + " s");
        }

        // The chord generator alone: 64 held from block 1 sample 100 to block 10 sample 50.
        stage("arp.chords");
        if (applyManipulatorState(plugin, original, {{"ChordActive", 1}}, "arp.chords"))
        {
            plugin.prepareToPlay(48000.0, 512);
            bool onStart = false;
            // Fourteen blocks of 512: the key goes down in block 1 and up in block 10, which
            // leaves several blocks in which nothing more may be sent.
            const auto out = renderManipulator(
                plugin, 14 * 512, 512, 512, [] { return 512; },
                {{612, juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100))},
                 {5170, juce::MidiMessage::noteOff(1, 64)}},
                onStart);
            TimedMidi expected = startingControllers;
            // The key pressed inside the block that starts at 512 gives three notes on samples
            // 512, 513 and 514. The release inside the block that starts at 5120 ends them
            // together on its first sample.
            for (int k = 0; k < 3; ++k)
            {
                const int note = (std::array<int, 3>{64, 67, 71})[static_cast<size_t>(k)];
                expected.emplace_back(512 + k,
                                      juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)));
                expected.emplace_back(5120, juce::MidiMessage::noteOff(1, note));
            }
            const auto actualLines = describeTimedMidi(out);
            const auto expectedLines = describeTimedMidi(expected);
            report.expect(actualLines == expectedLines, "arp.chords",
                          firstLineDifference(actualLines, expectedLines));
        }

        // Both engines, chained either way, 60 (and 64) held from block 1 sample 100 for 20 steps.
        // The chord generator strums from the start of the engine's block; the engine renders
        // at most its own block size (256 samples at 44.1 kHz, scaled to the rate) at a time,
        // so with steps into chords the host's blocks are 256 samples, each one engine block.
        for (const bool intoChords : {false, true})
        {
            // The block size decides what can be expected: with steps into chords the strum is
            // judged against block starts, so host blocks and engine blocks have to coincide.
            const int blockSize = intoChords ? 256 : 512;
            const auto name = juce::String("arp.chained.") + (intoChords ? "into-chords" : "over-chords");
            stage(name);
            if (!applyManipulatorState(
                    plugin, original,
                    {{"ArpActive", 1}, {"ChordActive", 1}, {"RouteArpIntoChord", intoChords ? 1 : 0}}, name))
                continue;
            plugin.prepareToPlay(48000.0, blockSize);
            // The first key is the same in both cases. The second key is added only for the steps
            // into chords, where the two keys give two different triads in turn.
            TimedMidi in{{keyAt, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))}};
            if (intoChords)
                in.emplace_back(keyAt, juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)));
            // The release is on sample 239612, between the starts of steps 19 and 20. That makes
            // 20 steps, numbered 0 to 19.
            const juce::int64 releaseAt = keyAt + step * 20 - 1000;
            // Goes through a copy, because the loop adds to the list it reads from. Growing the
            // original would invalidate the references held by the loop.
            for (const auto& [at, message] : TimedMidi(in))
                in.emplace_back(releaseAt, juce::MidiMessage::noteOff(1, message.getNoteNumber()));
            bool onStart = false;
            const auto out = renderManipulator(
                plugin, releaseAt + 48000, blockSize, blockSize, [blockSize] { return blockSize; }, in,
                onStart);

            // Every note-on ended once, on its channel; nothing ended that did not sound.
            std::map<std::pair<int, int>, int> sounding;
            int unmatched = 0, ons = 0;
            std::map<juce::int64, std::vector<int>> onsByStep; // intoChords: by block, else by position
            // Together with the first offending position this tells whether events are in time,
            // while the counts above tell whether they pair up. The two kinds of error are kept
            // apart in the message.
            bool onGrid = true;
            juce::int64 offGrid = -1, firstOn = -1;
            // The first note-on has to be known before the main loop, since steps over chords are
            // measured from it and not from a fixed sample.
            for (const auto& [at, message] : out)
                if (message.isNoteOn() && firstOn < 0)
                    firstOn = at;
            for (const auto& [at, message] : out)
            {
                // Notes are matched by channel and number, so a note-off on the wrong channel
                // counts as ending a silent note and leaves the real one sounding.
                const std::pair<int, int> key{message.getChannel(), message.getNoteNumber()};
                if (message.isNoteOn())
                {
                    ++ons;
                    ++sounding[key];
                    // Into chords, each step's triad starts its block; over them, the steps keep their
                    // spacing.
                    const bool there = intoChords ? at % blockSize < 3 : (at - firstOn) % step == 0;
                    if (!there && offGrid < 0)
                        offGrid = at;
                    onGrid = onGrid && there;
                    // A triad is spread over three samples, so its notes are grouped by the block
                    // they fall into. Single steps are grouped by their own position.
                    onsByStep[intoChords ? at / blockSize : at].push_back(message.getNoteNumber());
                }
                else if (message.isNoteOff())
                {
                    // Into chords, a step's triad ends at the start of the block that holds its gate end.
                    if (intoChords && at % blockSize != 0 && offGrid < 0)
                        offGrid = at;
                    onGrid = onGrid && (!intoChords || at % blockSize == 0);
                    // A note-off lowers the count only if the note sounds. Otherwise it is counted
                    // separately, so it cannot cancel out a note that was left hanging elsewhere.
                    if (sounding[key] > 0)
                        --sounding[key];
                    else
                        ++unmatched;
                }
            }
            // Whatever is still counted after the last event was started and never ended.
            int stuck = 0;
            for (const auto& entry : sounding)
                stuck += entry.second;
            // The map is ordered by time, so its first two groups are the first two steps. The
            // steps after them are judged by timing and pairing alone.
            std::vector<std::vector<int>> firstSteps;
            for (const auto& entry : onsByStep)
                if (firstSteps.size() < 2)
                    firstSteps.push_back(entry.second);
            // Into chords the arpeggiator's keys 60 and 64 each become a triad. Over chords the
            // single key 60 becomes a chord first, whose notes are then played one at a time, so
            // the second step is 64.
            const std::vector<std::vector<int>> wanted =
                intoChords ? std::vector<std::vector<int>>{{60, 64, 67}, {64, 67, 71}}
                           : std::vector<std::vector<int>>{{60}, {64}};
            // At least 20 note-ons are demanded, because an empty output would pass every other
            // condition except the comparison of the first steps.
            report.expect(
                ons >= 20 && stuck == 0 && unmatched == 0 && onGrid && firstSteps == wanted, name,
                juce::String(ons) + " note-ons, " + juce::String(stuck) + " left sounding, " +
                    juce::String(unmatched) + " note-offs of silent notes" +
                    (onGrid ? juce::String() : ", an event off its step at " + juce::String(offGrid)) +
                    (firstSteps == wanted ? juce::String() : juce::String(", first steps not as expected")));
        }

        stage("arp.restore");
        plugin.setStateInformation(original.getData(), static_cast<int>(original.getSize()));
        plugin.releaseResources();
    }

    //==========================================================================
    // The EQ in slot A (position 4), selected through the plug-in's state: at
    // 44.1 and 48 kHz the plug-in's latency grows by the EQ's oversampler
    // latency, at 96 kHz by nothing. Half dry, a note's harmonics leave as with
    // the EQ fully wet: its delayed dry path lines up with the oversampled one
    // (a lag of one sample would take 6 dB off at a sixth of the rate).
    void checkEQLatency(juce::AudioPluginInstance& plugin)
    {
        stage("eq.state");
        const std::vector<double> rates{44100.0, 48000.0, 96000.0};
        // A rebuilt graph's latency reaches the host after a block and the message loop.
        const auto settledLatency = [&](double rate)
        {
            // Prepares at the rate and then alternates short renders with the message loop three
            // times, so that a change which needs both a processed block and a message can settle.
            plugin.releaseResources();
            plugin.prepareToPlay(rate, 512);
            for (int round = 0; round < 3; ++round)
            {
                renderNotes(plugin, rate, 0.05, {});
                pumpMessages(50);
            }
            return plugin.getLatencySamples();
        };
        // Measured before the state is touched, so the later figures can be compared with the
        // plug-in's own latency at the same rate.
        std::vector<int> before;
        for (const double rate : rates)
            before.push_back(settledLatency(rate));
        juce::MemoryBlock original;
        plugin.getStateInformation(original);
        const auto own = pluginStateOf(original);
        auto xml = QXVStateBlob::toXml(own);
        auto* mix = parameterNamed(plugin, "Velkor EQ A Dry Wet");
        if (!report.expect(xml != nullptr && mix != nullptr &&
                               selectInSlotA(*xml, 4, "QXVVelkorEQNode_SlotA"),
                           "eq.state",
                           "slot A routed through the EQ in the plug-in's state, and the host parameter "
                           "\"Velkor EQ A Dry Wet\""))
            return;
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary(*xml, edited);
        const auto selecting = withPluginState(original, edited);
        plugin.setStateInformation(selecting.getData(), static_cast<int>(selecting.getSize()));

        for (size_t i = 0; i < rates.size(); ++i)
        {
            const auto name = "eq.latency." + juce::String(static_cast<int>(rates[i]));
            stage(name);
            // Obtained apart from the plug-in, as what the oversampler should add at this rate.
            // The plug-in's figure is then compared with the sum.
            const int eq = tessaly::host::oversampledEffectLatency(rates[i], 512);
            const int latency = settledLatency(rates[i]);
            // The second condition guards the first. If the helper gave 0 at each rate, a plug-in
            // that never reported the EQ's latency would pass, so the figure must be positive at
            // 44100 and 48000 and zero at 96000.
            report.expect(latency == before[i] + eq && (eq > 0) == (rates[i] < 88200.0), name,
                          juce::String(latency) + " samples: " + juce::String(before[i]) +
                              " without the EQ, " + juce::String(eq) + " of the EQ");
        }

        stage("eq.aligned-dry-path");
        const double rate = 48000.0;
        const float mixBefore = mix->getValue();
        // Sets the mix, prepares the plug-in afresh and plays the same note, so the two recordings
        // differ in the mix alone.
        const auto harmonics = [&](float wetDry)
        {
            mix->setValueNotifyingHost(wetDry);
            plugin.releaseResources();
            plugin.prepareToPlay(rate, 512);
            pumpMessages(50);
            // Runs 0.1 s without notes first, so that the note does not start in the very first
            // blocks after preparation.
            renderNotes(plugin, rate, 0.1, {});
            return renderNotes(plugin, rate, 1.0, {{0, juce::MidiMessage::noteOn(1, 57, (juce::uint8)100)}});
        };
        const auto wet = harmonics(1.0f);
        const auto half = harmonics(0.5f);
        // The mix is restored as soon as the recordings exist, since the analysis below no longer
        // needs the plug-in.
        mix->setValueNotifyingHost(mixBefore);
        // Looks at 0.3 s to 0.9 s, which is 28800 samples. That keeps clear of the note's
        // beginning and of the end of the recording.
        const auto begin = static_cast<size_t>(0.3 * rate), end = static_cast<size_t>(0.9 * rate);
        // Measured from the wet recording and not taken from the note number, so a small detuning
        // does not move the upper harmonics away from where they are looked for.
        const double hz = crossingFrequency(wet[0], begin, end, rate);
        const double top = windowedAmplitude(wet[0], begin, end, hz, rate);
        int compared = 0;
        double worst = 0.0;
        // A silent recording gives a frequency of 0, and then no multiple would reach 16 kHz. The
        // second condition ends the loop at once in that case.
        for (int k = 1; k * hz < 16000.0 && hz > 0.0; ++k)
        {
            const double a = windowedAmplitude(wet[0], begin, end, k * hz, rate);
            // Harmonics more than 60 dB below the fundamental are left out. Their level is too
            // near to the rest of the signal for a comparison in decibels to mean anything.
            if (a < top * 1.0e-3)
                continue;
            ++compared;
            // The largest deviation counts, in either direction. A dry path out of line would
            // weaken the upper harmonics most, which an average over all of them could hide.
            worst = std::max(
                worst, std::abs(20.0 * std::log10(windowedAmplitude(half[0], begin, end, k * hz, rate) / a)));
        }
        // Ten harmonics are required so that silence, or a sound with hardly any overtones, cannot
        // pass with nothing compared.
        report.expect(compared >= 10 && worst < 0.5, "eq.aligned-dry-path",
                      juce::String(compared) + " harmonics of " + juce::String(hz, 1) +
                          " Hz up to 16 kHz, half dry within " + juce::String(worst, 3) + " dB of fully wet");

        stage("eq.restore");
        plugin.setStateInformation(original.getData(), static_cast<int>(original.getSize()));
        plugin.releaseResources();
    }

    static juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin,
                                                         const juce::String& name)
    {
        // Gives the first parameter with this name, or null. The plug-in owns it, so the pointer
        // is good for as long as the instance lives.
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(64) == name)
                return parameter;
        return nullptr;
    }

    // Amplitude and phase of the best fit a sin(wn) + b cos(wn) over [begin, end), and the
    // RMS of what the fit leaves, in double.
    struct SineFit
    {
        double amplitude = 0.0;
        double residual = 0.0;
    };
    // Solves for both coefficients together by least squares, so the range need not hold whole
    // periods. It needs a positive frequency and a range that is not empty, as the determinant is
    // zero otherwise.
    static SineFit fitSine(const std::vector<float>& x, size_t begin, size_t end, double hz, double rate)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
        // The sums of the products of sine, cosine and signal. They are the coefficients and
        // right-hand sides of two equations in a and b.
        double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
        for (size_t n = begin; n < end; ++n)
        {
            const double s = std::sin(w * static_cast<double>(n)), c = std::cos(w * static_cast<double>(n));
            ss += s * s;
            sc += s * c;
            cc += c * c;
            xs += x[n] * s;
            xc += x[n] * c;
        }
        // The two unknowns follow from this determinant by Cramer's rule. Over many periods ss and
        // cc are each about half the sample count and sc is small, so the value is far from zero.
        const double det = ss * cc - sc * sc;
        const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
        double r = 0.0;
        for (size_t n = begin; n < end; ++n)
        {
            const double e =
                x[n] - a * std::sin(w * static_cast<double>(n)) - b * std::cos(w * static_cast<double>(n));
            r += e * e;
        }
        // The amplitude combines both parts and so does not depend on the phase. The residual is
        // an RMS value, which is smaller than a peak by the square root of 2 for a sine;
        // checkNotes allows for that.
        return {std::hypot(a, b), std::sqrt(r / static_cast<double>(end - begin))};
    }

    // The amplitude of the component at `hz` under a Blackman-Harris window (sidelobes below -92 dB).
    static double windowedAmplitude(const std::vector<float>& x, size_t begin, size_t end, double hz,
                                    double rate)
    {
        // Correlates the windowed signal with a sine and a cosine at one frequency. The window
        // keeps strong neighbours from leaking into the result, at the cost of not separating
        // tones that lie only a few times rate divided by length apart.
        const double pi = juce::MathConstants<double>::pi;
        const double w = 2.0 * pi * hz / rate;
        const auto length = static_cast<double>(end - begin);
        double re = 0.0, im = 0.0, sum = 0.0;
        for (size_t n = begin; n < end; ++n)
        {
            // Counted from the start of the range, so the window spans exactly the samples used.
            // The oscillators below count from the start of the recording instead, which changes
            // only the phase and not the result.
            const double t = 2.0 * pi * static_cast<double>(n - begin) / length;
            const double window =
                0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            re += window * x[n] * std::cos(w * static_cast<double>(n));
            im += window * x[n] * std::sin(w * static_cast<double>(n));
            sum += window;
        }
        // Division by the sum of the window undoes its attenuation. The factor 2 is there because
        // a real sine puts half of its amplitude at the negative frequency, so a sine of amplitude
        // 0.5 gives 0.5 here.
        return 2.0 * std::hypot(re, im) / sum;
    }

    // The frequency of a steady tone from its upward zero crossings, interpolated linearly.
    static double crossingFrequency(const std::vector<float>& x, size_t begin, size_t end, double rate)
    {
        // The negative start marks that no crossing was seen yet; real crossing times are never
        // below zero.
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t n = begin + 1; n < end; ++n)
            if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            {
                // Finds the zero between two samples. With -0.2 followed by 0.6 the crossing lies
                // a quarter of a sample after the first. The divisor cannot be zero, because one
                // value is below zero and the other is not.
                const double t = static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        // N crossings enclose N - 1 periods, so 221 crossings spread over one second mean 220 Hz.
        // Fewer than two give 0, which callers must expect. A wave that rises through zero more
        // than once per period would read too high.
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    }

    // Renders `seconds` with the events at their sample positions (absolute), channels 0 and 1 kept.
    static std::array<std::vector<float>, 2>
    renderNotes(juce::AudioPluginInstance& plugin, double rate, double seconds,
                const std::vector<std::pair<int, juce::MidiMessage>>& events)
    {
        std::array<std::vector<float>, 2> out;
        // The rendering goes on in whole blocks until this is reached, so the result can be longer
        // than asked: one second at 48000 Hz gives 94 blocks, or 48128 samples.
        const int total = static_cast<int>(seconds * rate);
        runOnAudioThread(
            [&]
            {
                // The blocks are fixed at 512 samples, so the plug-in must have been prepared for
                // at least that. It must have two output channels too, as both are read below.
                juce::AudioBuffer<float> block(
                    juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
                juce::MidiBuffer midi;
                for (int done = 0; done < total; done += 512)
                {
                    block.clear();
                    midi.clear();
                    // Each block looks through all events, so they may be listed in any order. The
                    // block includes its start and excludes its end, so an event on a border is
                    // sent once.
                    for (const auto& [position, message] : events)
                        if (position >= done && position < done + 512)
                            midi.addEvent(message, position - done);
                    plugin.processBlock(block, midi);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 512; ++i)
                            out[static_cast<size_t>(c)].push_back(block.getSample(c, i));
                }
            });
        return out;
    }

    //==========================================================================
    // Notes on the default patch with oscillator A on the built-in table's sine
    // frame: pitch, purity and level at three rates, the amp envelope's attack
    // and release, and the voice limit. On a fresh instance in its default state.
    void checkNotes(juce::AudioPluginInstance& plugin)
    {
        stage("notes.setup");
        auto* position = parameterNamed(plugin, "Osc A Position");
        if (!report.expect(position != nullptr, "notes.setup", "the host parameter \"Osc A Position\""))
            return;
        const float positionBefore = position->getValue();
        // Moves the oscillator to the last frame of its table, the sine on which the purity and
        // level limits below are based.
        position->setValueNotifyingHost(1.0f);

        const auto on = [](int note)
        { return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)); };
        const auto off = [](int note) { return juce::MidiMessage::noteOff(1, note); };
        const std::vector<double> rates =
            options.quick ? std::vector<double>{48000.0} : std::vector<double>{44100.0, 48000.0, 96000.0};
        for (const double rate : rates)
        {
            plugin.releaseResources();
            plugin.prepareToPlay(rate, 512);
            // A short stretch without notes, so that the first note measured does not coincide
            // with the plug-in's first blocks at this rate.
            renderNotes(plugin, rate, 0.1, {});
            for (const int note : {57, 69, 81})
            {
                const juce::String name =
                    "notes." + juce::String(static_cast<int>(rate)) + "." + juce::String(note);
                stage(name);
                const int end = static_cast<int>(rate);
                // The note is held for one second and the recording runs half a second longer,
                // which gives the release time to end before the next note is played on the same
                // instance.
                const auto out = renderNotes(plugin, rate, 1.5, {{0, on(note)}, {end, off(note)}});
                // Equal temperament with note 69 at 440 Hz; the notes 57, 69 and 81 give 220, 440
                // and 880 Hz.
                const double expectedHz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                const auto begin = static_cast<size_t>(0.3 * rate), stop = static_cast<size_t>(end);
                const double hz = crossingFrequency(out[0], begin, stop, rate);
                // A silent note gives a measured frequency of 0 and a deviation of minus infinity,
                // which fails the limit below like a wrong pitch would. Half a cent at 440 Hz is
                // about 0.13 Hz.
                const double cents = 1200.0 * std::log2(hz / expectedHz);
                const auto fit = fitSine(out[0], begin, stop, hz, rate);
                // The square root of 2 turns the residual's RMS into a peak value comparable with
                // the amplitude. The lower bound keeps the logarithm finite if the fit leaves
                // nothing at all.
                const double purity =
                    20.0 * std::log10(std::max(1e-12, fit.residual * std::sqrt(2.0) / fit.amplitude));
                float peakLeft = 0.0f, peakRight = 0.0f;
                for (size_t n = begin; n < stop; ++n)
                {
                    peakLeft = std::max(peakLeft, std::abs(out[0][n]));
                    peakRight = std::max(peakRight, std::abs(out[1][n]));
                }
                // A peak of 1/6 becomes 0 dB after the multiplication, so the limits allow peaks
                // from about 0.157 to 0.177 on each side.
                const double levelLeft = 20.0 * std::log10(peakLeft * 6.0),
                             levelRight = 20.0 * std::log10(peakRight * 6.0);
                report.expect(std::abs(cents) < 0.5 && purity < -70.0 && std::abs(levelLeft) < 0.5 &&
                                  std::abs(levelRight) < 0.5,
                              name,
                              juce::String(hz, 4) + " Hz (" + juce::String(cents, 3) + " cents), rest " +
                                  juce::String(purity, 1) + " dB, peaks " + juce::String(levelLeft, 2) +
                                  " / " + juce::String(levelRight, 2) + " dB from 1/6");
            }
        }

        // The amp envelope's attack and release set to 0.1 s (times run on a quartic
        // curve up to 32 s), at 48 kHz.
        stage("notes.envelope");
        auto* attack = parameterNamed(plugin, "Amp Env Attack");
        auto* release = parameterNamed(plugin, "Amp Env Release");
        if (!report.expect(attack != nullptr && release != nullptr, "notes.envelope",
                           "the host parameters \"Amp Env Attack\" and \"Amp Env Release\""))
            return;
        const float attackBefore = attack->getValue();
        const float releaseBefore = release->getValue();
        // Inverts the curve: the time is 32 s times the fourth power of the setting. For 0.1 s the
        // setting is about 0.236.
        const auto tenthOfASecond = static_cast<float>(std::pow(0.1 / 32.0, 0.25));
        attack->setValueNotifyingHost(tenthOfASecond);
        release->setValueNotifyingHost(tenthOfASecond);
        plugin.releaseResources();
        plugin.prepareToPlay(48000.0, 512);
        renderNotes(plugin, 48000.0, 0.1, {});
        {
            // The note is released at sample 24000, halfway through. The first half therefore
            // shows the attack and the second half the release.
            const auto out = renderNotes(plugin, 48000.0, 1.0, {{0, on(69)}, {24000, off(69)}});
            const auto& x = out[0];
            // Covers 110 samples around the centre, just over one period of 440 Hz at 48000 Hz. A
            // window shorter than that could miss the wave's highest point and read the envelope
            // too low.
            const auto windowPeak = [&x](size_t centre)
            {
                float m = 0.0f;
                for (size_t n = centre - 55; n < centre + 55; ++n)
                    m = std::max(m, std::abs(x[n]));
                return m;
            };
            // Taken from 0.25 s to 0.5 s, after the attack and before the release, as the level
            // that the attack is compared with.
            float sustained = 0.0f;
            for (size_t n = 12000; n < 24000; ++n)
                sustained = std::max(sustained, std::abs(x[n]));
            // Halfway through the attack the level is expected at -12 dB, which is a quarter of
            // the full amplitude.
            const double at50 = 20.0 * std::log10(windowPeak(2400) / sustained);
            // The centre is moved on by half a window, so the window starts at sample 4800, where
            // the attack ends, and includes none of the rise.
            const double at100 = 20.0 * std::log10(windowPeak(4800 + 55) / sustained);
            // Demands exact zeros in both channels from sample 29280 on. That is 110 ms after the
            // release, 10 ms more than it is set to take.
            bool silent = true;
            for (size_t n = 24000 + 5280; n < x.size(); ++n)
                silent = silent && x[n] == 0.0f && out[1][n] == 0.0f;
            report.expect(
                std::abs(at50 + 12.0) < 0.5 && std::abs(at100) < 0.2 && silent, "notes.envelope",
                juce::String(at50, 2) + " dB at 50 ms, " + juce::String(at100, 2) +
                    " dB at 100 ms; silent from 110 ms after the release: " + (silent ? "yes" : "no"));
        }
        // Restored here, but not used up: the voice-limit test below plays without a new
        // preparation, on the same instance.
        attack->setValueNotifyingHost(attackBefore);
        release->setValueNotifyingHost(releaseBefore);

        // Twelve notes at once with the default limit of 8: the eight latest sound, the
        // four first end at once.
        stage("notes.voice-limit");
        {
            // Whole-tone steps keep the twelve fundamentals apart. The closest pair, 48 and 50, is
            // 16 Hz apart, over five times the 2.9 Hz that a range of 16384 samples resolves, so a
            // missing note is not masked by the one beside it.
            std::vector<std::pair<int, juce::MidiMessage>> events;
            for (int note = 48; note <= 70; note += 2)
                events.emplace_back(0, on(note));
            const auto out = renderNotes(plugin, 48000.0, 0.5, events);
            // Measured once the 0.1 s attack is over, so that its rise spreads no energy.
            const auto begin = static_cast<size_t>(0.12 * 48000.0), stop = begin + 16384;
            // Each starts at the end from which it can only move towards a failure: the weakest
            // kept note down from 1, the loudest removed one up from 0.
            double weakestKept = 1.0, loudestGone = 0.0;
            for (int note = 48; note <= 70; note += 2)
            {
                const double amplitude = windowedAmplitude(
                    out[0], begin, stop, 440.0 * std::pow(2.0, (note - 69) / 12.0), 48000.0);
                // The notes were sent in rising order, so the four that give way are 48, 50, 52
                // and 54, and the eight that stay are 56 to 70.
                if (note >= 56)
                    weakestKept = std::min(weakestKept, amplitude);
                else
                    loudestGone = std::max(loudestGone, amplitude);
            }
            // Compares the worst of both groups. The lower bound keeps the logarithm finite if the
            // removed notes left nothing behind.
            const double gap = 20.0 * std::log10(std::max(1e-12, loudestGone) / weakestKept);
            report.expect(gap < -80.0, "notes.voice-limit",
                          "notes 48 to 54 " + juce::String(gap, 1) + " dB below the weakest of 56 to 70");
            std::vector<std::pair<int, juce::MidiMessage>> offs;
            for (int note = 48; note <= 70; note += 2)
                offs.emplace_back(0, off(note));
            // Plays the note-offs and half a second of release, so that no voice is left sounding
            // on the instance.
            renderNotes(plugin, 48000.0, 0.5, offs);
        }

        position->setValueNotifyingHost(positionBefore);
        plugin.releaseResources();
    }

    // The first element of a tag name in a tree, depth first.
    //==========================================================================
    // Renders a short stretch and reports whether every sample was fine.
    juce::String renderBriefly(juce::AudioPluginInstance& plugin, double seconds, juce::int64 seed)
    {
        // The plug-in must already be prepared for at least 256 samples. An empty string means
        // that the whole stretch was fine.
        Renderer renderer(plugin, 48000.0, 256, static_cast<juce::int64>(48000.0 * seconds), seed);
        runOnAudioThread([&] { renderer.renderAll([] { return 256; }); });
        return renderer.result.problem;
    }

    void checkState(juce::AudioPluginInstance& plugin)
    {
        stage("state.get");
        plugin.prepareToPlay(48000.0, 256);
        // Some audio is rendered before the state is read, so what is saved comes from an engine
        // that has run and not from one freshly built.
        renderBriefly(plugin, 0.1, 21);

        juce::MemoryBlock blob;
        plugin.getStateInformation(blob);
        const auto own = pluginStateOf(blob);
        const auto part = isVst3() ? juce::String("component state") : juce::String("chunk");
        if (!report.expect(blob.getSize() > 0, "state.get",
                           juce::String(blob.getSize()) + " bytes, " + part + " " +
                               juce::String(own.getSize()) + " bytes"))
            return;
        // Separate from the check above, as the host's wrapper has a size of its own even if the
        // plug-in wrote nothing.
        report.expect(own.getSize() > 0, isVst3() ? "state.component" : "state.chunk",
                      "the plug-in wrote a " + part);
        // The processor's state is its XML text deflated: "QXVZ", the text's and the deflated length, the
        // stream.
        report.expect(QXVStateBlob::isDeflated(own.getData(), own.getSize()) &&
                          QXVStateBlob::blobBytes(own.getData(), own.getSize()) <= own.getSize(),
                      "state.format",
                      "the " + part + " is the deflated state (\"QXVZ\", " +
                          juce::String(static_cast<juce::int64>(
                              QXVStateBlob::blobBytes(own.getData(), own.getSize()))) +
                          " bytes)");

        // Its XML: the preset state "Tessaly" with the session and the preset record after it.
        {
            // Holds the root's tag and then those of its children in file order. It stays empty if
            // the state cannot be read, which fails the comparison like a wrong layout does.
            juce::StringArray children;
            if (auto xml = QXVStateBlob::toXml(own))
            {
                children.add(xml->getTagName());
                for (auto* child : xml->getChildIterator())
                    children.add(child->getTagName());
            }
            // Embedded content ("BinaryContent") belongs to the preset state when bundling is on.
            children.removeString("BinaryContent");
            report.expect(children == juce::StringArray({"Tessaly", "Meta", "App_State", "SessionInfo",
                                                         "session_preset_meta"}),
                          "state.layout", "root and children: " + children.joinIntoString(", "));
        }

        juce::MemoryBlock again;
        // Nothing happens between the two reads, so any difference comes from the saving itself,
        // such as a time stamp or an unstable order.
        plugin.getStateInformation(again);
        report.expect(again == blob, "state.get-repeatable",
                      again == blob ? "two reads give the same bytes"
                                    : stateDifference("state.get-repeatable", blob, again));

        stage("state.round-trip");
        // A second instance is used because the first already holds these values, and saving them
        // again would succeed even if loading did nothing. This one has not been prepared, as when
        // a host restores a project before it starts audio.
        auto second = createInstance("state.second-instance");
        if (second == nullptr)
            return;
        second->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        juce::MemoryBlock copy;
        second->getStateInformation(copy);
        report.expect(copy == blob, "state.round-trip",
                      copy == blob ? juce::String(copy.getSize()) + " bytes, identical"
                                   : stateDifference("state.round-trip", blob, copy));

        // Loading a state into a running instance, as a host does when the user loads a project.
        plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        juce::MemoryBlock reloaded;
        plugin.getStateInformation(reloaded);
        report.expect(reloaded == blob, "state.reload-prepared",
                      reloaded == blob ? "identical"
                                       : stateDifference("state.reload-prepared", blob, reloaded));

        checkStateWhileRendering(plugin, blob);
        // The damaged states go to the second instance, so the one that the editor checks use
        // later does not carry any effect of them. The soak run continues on it afterwards.
        checkGarbageStates(*second, blob);
        checkSoak(*second, blob);
        if (isVst3())
            checkWrapperTrailer(blob);
        second.reset();
        plugin.releaseResources();
    }

    // Hosts save and load state on the message thread while audio keeps running.
    // A state blob as text, with the plug-in's own state read as XML and the
    // keyboard's pitch bend and mod wheel left out of it.
    juce::String withoutPlayedControllers(const juce::MemoryBlock& blob) const
    {
        const auto own = pluginStateOf(blob);
        auto xml = QXVStateBlob::toXml(own);
        // Two blobs that cannot be read as XML can still be compared as a whole in this form.
        if (xml == nullptr)
            return blob.toBase64Encoding();
        for (const char* id :
             {"QXVRootKeyboardStateNode_Main_Pitchbend", "QXVRootKeyboardStateNode_Main_ModWheel"})
            removeElements(*xml, id);
        // What follows the plug-in's own blob (the wrapper's trailer) and the blob around the state
        // count as written.
        const auto end = juce::jmin(own.getSize(), QXVStateBlob::blobBytes(own.getData(), own.getSize()));
        // The part of the component state behind the plug-in's own data, possibly empty. The end
        // was limited to the size of the state, so the length cannot become negative.
        const juce::MemoryBlock trailer(static_cast<const char*>(own.getData()) + end, own.getSize() - end);
        // Three parts are joined: the host's wrapper with the plug-in's part emptied, what follows
        // the plug-in's data, and the XML as text. A difference in any of them shows, apart from
        // the two controllers that were removed.
        return withPluginState(blob, {}).toBase64Encoding() + "\n" + trailer.toBase64Encoding() + "\n" +
               xml->toString();
    }

    static void removeElements(juce::XmlElement& root, const juce::String& tag)
    {
        for (auto* child = root.getFirstChildElement(); child != nullptr;)
        {
            // The next element is fetched before the current one may be deleted, since a deleted
            // element can no longer be asked for its neighbour. The root itself is not tested,
            // only what lies below it.
            auto* next = child->getNextElement();
            if (child->hasTagName(tag))
                root.removeChildElement(child, true);
            else
                removeElements(*child, tag);
            child = next;
        }
    }

    void checkStateWhileRendering(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
    {
        stage("state.while-rendering");
        std::atomic<bool> stop{false};
        // Written by the audio thread and read after it was joined, so it needs no lock.
        juce::String audioProblem;
        std::thread audio(
            [&]
            {
                juce::int64 seed = 300;
                while (!stop.load())
                {
                    // Each round is a tenth of a second with its own notes. The stop flag is
                    // looked at between rounds, so ending takes at most one more of them. A bad
                    // sample ends the thread while the saves and loads go on to their fixed
                    // number.
                    Renderer renderer(plugin, 48000.0, 256, 4800, seed++);
                    renderer.renderAll([] { return 256; });
                    if (renderer.result.problem.isNotEmpty())
                    {
                        audioProblem = renderer.result.problem;
                        return;
                    }
                }
            });

        // The host's MIDI moves the keyboard's pitch bend and mod wheel while it
        // plays; everything else saved stays as loaded.
        const auto expected = withoutPlayedControllers(blob);
        int mismatches = 0;
        const int rounds = options.quick ? 5 : 40;
        for (int i = 0; i < rounds; ++i)
        {
            juce::MemoryBlock current;
            // Each round saves before it loads, so what is compared is the state as the running
            // audio left it since the previous load.
            plugin.getStateInformation(current);
            if (withoutPlayedControllers(current) != expected)
                ++mismatches;
            plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
            // A short run of the message loop lets the work that a load posts take place between
            // the rounds instead of piling up.
            pumpMessages(5);
        }
        stop = true;
        // Must come before the result is read, and before the local variables that the thread uses
        // go out of scope.
        audio.join();
        report.expect(mismatches == 0 && audioProblem.isEmpty(), "state.while-rendering",
                      audioProblem.isNotEmpty()
                          ? audioProblem
                          : juce::String(rounds) + " saves and loads during playback, " +
                                juce::String(mismatches) + " differing saves");
    }

    // The state with every attribute of the synth's settings replaced by a
    // value it cannot use as it stands: text, huge, negative, NaN, out of range.
    juce::MemoryBlock withHostileSynthSettings(const juce::MemoryBlock& blob, int& replaced)
    {
        replaced = 0;
        const auto own = pluginStateOf(blob);
        auto xml = QXVStateBlob::toXml(own);
        auto* synth = xml != nullptr ? findElement(*xml, "QXVTessalyNode_Main") : nullptr;
        // An empty block tells the caller that there was nothing to edit, and the caller then
        // reports its setup as failed.
        if (synth == nullptr)
            return {};
        // The values are dealt out in turn, so attribute 0 and attribute 5 both get the text, 1
        // and 6 the huge number, and so on.
        const char* hostile[] = {"abc", "1e30", "-1", "nan", "999"};
        for (int i = 0; i < synth->getNumAttributes(); ++i)
        {
            // Replacing a value under an existing name leaves the number and order of the
            // attributes alone, so walking them by index stays valid.
            synth->setAttribute(synth->getAttributeName(i), hostile[i % 5]);
            ++replaced;
        }
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary(*xml, edited);
        return withPluginState(blob, edited);
    }

    // A long random performance: notes on all sixteen channels, per-channel
    // bends and pressure, all-notes-off and all-sound-off, every host
    // parameter moved at random, block sizes fixed at 1, 64, 441 and 4096 and
    // changing every block, and a state with hostile synth settings loaded on
    // the message thread while it plays (the good state comes back later).
    // Every output sample must be finite.
    void checkSoak(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
    {
        stage("soak.setup");
        int replaced = 0;
        const auto hostile = withHostileSynthSettings(blob, replaced);
        if (!report.expect(hostile.getSize() > 0 && replaced > 0, "soak.setup",
                           juce::String(replaced) + " synth settings made hostile"))
            return;

        const double rate = 48000.0;
        // A length given on the command line goes first. Otherwise a quick run takes 4 s and a
        // full one 60 s of audio.
        const double seconds = options.soakSeconds > 0.0 ? options.soakSeconds : options.quick ? 4.0 : 60.0;
        const auto total = static_cast<juce::int64>(rate * seconds);
        plugin.releaseResources();
        plugin.prepareToPlay(rate, 4096);
        // A copy of the list of pointers, made before the thread starts. The parameters themselves
        // still belong to the plug-in.
        auto parameters = plugin.getParameters();

        stage("soak");
        // The only view the message thread has of the progress. It decides by this when to load
        // the hostile state and when to load the good one.
        std::atomic<juce::int64> rendered{0};
        // This and the counters below are written by the audio thread alone and read by this
        // thread after the join.
        juce::String problem;
        juce::int64 blocks = 0, events = 0, moves = 0;
        float peak = 0.0f;
        std::atomic<bool> done{false};
        std::thread audio(
            [&]
            {
                juce::Random rng(0x50a6);
                TestPlayHead playHead;
                playHead.setSampleRate(rate);
                plugin.setPlayHead(&playHead);
                juce::AudioBuffer<float> buffer(
                    juce::jmax(1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                    4096);
                juce::MidiBuffer midi;
                midi.ensureSize(8192);
                const int numOut = plugin.getTotalNumOutputChannels();
                int sweep = 0;
                juce::int64 position = 0;
                while (position < total && problem.isEmpty())
                {
                    // Fifths of the run: fixed 1, 64, 441 and 4096, then changing sizes.
                    const auto fifth = position * 5 / total;
                    const int fixedSizes[] = {1, 64, 441, 4096};
                    // For 60 s each fifth has 576000 samples. The position is always below the
                    // total, so the fifth is at most 4 and the array is read for 0 to 3 only.
                    int n = fifth < 4 ? fixedSizes[fifth]
                                      : (rng.nextInt(6) == 0 ? 1 + rng.nextInt(16) : 1 + rng.nextInt(4096));
                    // A 1-sample stretch is short: it costs a block per sample.
                    if (fifth == 0 && position > static_cast<juce::int64>(0.1 * rate))
                        n = 4096;
                    // Limited to what remains, so the run ends exactly on the total and the event
                    // positions below are drawn from a range of at least 1.
                    n = static_cast<int>(juce::jmin<juce::int64>(n, total - position));

                    midi.clear();
                    // Up to 11 events in blocks of 64 samples or more, but at most one in smaller
                    // blocks, where 11 per block would bury the run in events.
                    const int count = rng.nextInt(n >= 64 ? 12 : 2);
                    for (int e = 0; e < count; ++e)
                    {
                        const int at = rng.nextInt(n);
                        const int channel = 1 + rng.nextInt(16);
                        // Decides the kind of event in percent: 30 note-ons, 25 note-offs, 20
                        // bends, 13 pressures, 6 of controller 74, and 3 each of all-notes-off and
                        // all-sound-off. Note-offs are drawn independently, so many of them hit
                        // notes that do not sound.
                        const int kind = rng.nextInt(100);
                        if (kind < 30)
                            midi.addEvent(
                                juce::MidiMessage::noteOn(channel, 24 + rng.nextInt(84),
                                                          static_cast<juce::uint8>(rng.nextInt(128))),
                                at);
                        else if (kind < 55)
                            midi.addEvent(juce::MidiMessage::noteOff(channel, 24 + rng.nextInt(84)), at);
                        else if (kind < 75)
                            midi.addEvent(juce::MidiMessage::pitchWheel(channel, rng.nextInt(16384)), at);
                        else if (kind < 88)
                            midi.addEvent(juce::MidiMessage::channelPressureChange(channel, rng.nextInt(128)),
                                          at);
                        else if (kind < 94)
                            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 74, rng.nextInt(128)),
                                          at);
                        else if (kind < 97)
                            midi.addEvent(juce::MidiMessage::allNotesOff(channel), at);
                        else
                            midi.addEvent(juce::MidiMessage::allSoundOff(channel), at);
                    }
                    events += midi.getNumEvents();

                    // Automation: a sweep through every parameter plus a few at random,
                    // the ends of the range now and then.
                    for (int k = 0; k < 6 && !parameters.isEmpty(); ++k)
                    {
                        // Three of the six moves walk through the list in order, which guarantees
                        // that each parameter is reached in a long enough run: 1500 parameters
                        // take 500 blocks. The other three jump about.
                        auto* parameter = k < 3 ? parameters[sweep++ % parameters.size()]
                                                : parameters[rng.nextInt(parameters.size())];
                        const int pick = rng.nextInt(10);
                        // Calls the plain setter on the audio thread, which does not notify
                        // listeners on the host's side. One move in ten goes to the bottom of the
                        // range and one in ten to the top, values that a random fraction would
                        // hardly hit.
                        parameter->setValue(pick == 0 ? 0.0f : pick == 1 ? 1.0f : rng.nextFloat());
                        ++moves;
                    }

                    playHead.setTime(position);
                    juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                                   n);
                    block.clear();
                    plugin.processBlock(block, midi);
                    for (int ch = 0; ch < numOut && problem.isEmpty(); ++ch)
                    {
                        const auto* data = block.getReadPointer(ch);
                        for (int i = 0; i < n; ++i)
                        {
                            // Only finiteness is demanded. With random settings the level may go
                            // beyond the limit that Renderer applies, so the peak is reported and
                            // not judged.
                            if (!std::isfinite(data[i]))
                            {
                                problem = "sample " + juce::String(data[i]) + " on channel " +
                                          juce::String(ch) + " at " + juce::String(position + i) +
                                          " (block of " + juce::String(n) + ")";
                                break;
                            }
                            peak = std::max(peak, std::abs(data[i]));
                        }
                    }
                    position += n;
                    ++blocks;
                    // Published after the block is finished, so the message thread acts on audio
                    // that was really rendered.
                    rendered.store(position);
                }
                plugin.setPlayHead(nullptr);
                // Set on both ways out, at the end and after a bad sample, because the loop on the
                // message thread waits for nothing else.
                done = true;
            });

        bool hostileLoaded = false, goodLoaded = false;
        while (!done.load())
        {
            const auto at = rendered.load();
            // Both loads are tied to the rendered position and not to the clock, so they come at
            // the same part of the run on a slow and on a fast machine.
            if (!hostileLoaded && at >= total / 4)
            {
                // Loaded from the message thread while blocks are being processed, as a host may
                // do. The hostile values then stay in use from a quarter of the run to seven
                // eighths of it.
                plugin.setStateInformation(hostile.getData(), static_cast<int>(hostile.getSize()));
                hostileLoaded = true;
            }
            if (!goodLoaded && at >= total * 7 / 8)
            {
                plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
                goodLoaded = true;
            }
            // Runs posted work while waiting and sets the pace at which the progress is looked at.
            pumpMessages(2);
        }
        audio.join();
        // The hostile state must really have been loaded, so a run that ended before its first
        // quarter does not count as passed.
        report.expect(problem.isEmpty() && hostileLoaded, "soak",
                      problem.isNotEmpty()
                          ? problem
                          : juce::String(seconds, 1) + " s at 48000 Hz in " + juce::String(blocks) +
                                " blocks, " + juce::String(events) + " MIDI events, " + juce::String(moves) +
                                " parameter moves over " + juce::String(parameters.size()) +
                                " parameters, hostile state loaded mid-stream; all finite, peak " +
                                juce::String(peak, 3));

        stage("soak.restore");
        // Loads the good state once more after the thread has ended, whatever point the run
        // reached.
        plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        plugin.releaseResources();
    }

    void checkGarbageStates(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
    {
        // A fixed seed makes the damaged states the same in each run as long as the saved state is
        // the same, so a failing case can be repeated.
        juce::Random rng(0x5eed);
        const auto component = pluginStateOf(blob);
        // The plug-in's data in the host's blob: the VST3 component state or the VST2 chunk.
        const auto part = isVst3() ? juce::String("component") : juce::String("chunk");

        struct Case
        {
            juce::String name;
            juce::MemoryBlock data;
        };
        // The first cases damage the host's blob as a whole. Those named after the part keep the
        // host's wrapper intact and damage the plug-in's own data, which is needed to get past the
        // host's reader and into the plug-in.
        std::vector<Case> cases;
        cases.push_back({"random-bytes", randomBytes(rng, 4096)});
        cases.push_back({"random-bytes-short", randomBytes(rng, 7)});
        cases.push_back({"empty", {}});
        cases.push_back({"truncated-half", truncated(blob, blob.getSize() / 2)});
        cases.push_back({"truncated-header", truncated(blob, 9)});
        cases.push_back({part + "-random", withPluginState(blob, randomBytes(rng, 2048))});
        cases.push_back({part + "-empty", withPluginState(blob, {})});
        cases.push_back(
            {part + "-truncated", withPluginState(blob, truncated(component, component.getSize() / 2))});
        cases.push_back({part + "-header-only", withPluginState(blob, truncated(component, 8))});
        // Damage inside the plug-in's own data (a VST3 wrapper's trailer stays intact).
        const auto ownSize = isVst3() ? pluginDataSize(component) : component.getSize();
        // The damage grows with the number: case 0 changes one byte and case 15 up to 31. Places
        // are drawn at random and may repeat, and an empty state is left as it is.
        for (int i = 0; i < 16; ++i)
        {
            auto mutated = component;
            for (int k = 0; k < 1 + i * 2 && ownSize > 0; ++k)
                mutated[static_cast<size_t>(rng.nextInt(static_cast<int>(ownSize)))] =
                    static_cast<char>(rng.nextInt(256));
            cases.push_back({part + "-mutated-" + juce::String(i), withPluginState(blob, mutated)});
        }

        // Readable states with hostile values where the plug-in expects numbers.
        if (auto inner = QXVStateBlob::toXml(component))
        {
            const char* hostile[] = {"nan", "inf", "-inf", "-1e308", "0", "-1", "1e-320", "not a number", ""};
            int index = 0;
            for (const auto* value : hostile)
            {
                // Each value starts from a fresh copy of the good state, so a case contains one
                // kind of bad value and not a mixture.
                juce::XmlElement copy(*inner);
                auto* session = copy.getChildByName("SessionInfo");
                // Adds the element if the state has none, so the values are tested in either case.
                if (session == nullptr)
                    session = copy.createNewChildElement("SessionInfo");
                session->setAttribute("GLOBAL_BPM_SCALAR", value);
                session->setAttribute("BROWSER_SORT_TYPE", value);
                session->setAttribute("IS_NEW_SESSION", value);
                session->setAttribute("SESSION_ID", value);
                juce::MemoryBlock innerBlob;
                juce::AudioProcessor::copyXmlToBinary(copy, innerBlob);
                cases.push_back(
                    {"hostile-values-" + juce::String(index++), withPluginState(blob, innerBlob)});
            }
            // A well-formed state whose root is not the plug-in's. It shows whether the root is
            // looked at before the children are used.
            juce::XmlElement wrongRoot("SomethingElse");
            wrongRoot.createNewChildElement("SessionInfo")->setAttribute("GLOBAL_BPM_SCALAR", 2.0);
            juce::MemoryBlock wrongBlob;
            juce::AudioProcessor::copyXmlToBinary(wrongRoot, wrongBlob);
            cases.push_back({"wrong-root", withPluginState(blob, wrongBlob)});
        }
        else
        {
            report.warn("state.garbage.hostile-values",
                        "the plug-in's " + part + " is not a readable state blob; skipped");
        }

        plugin.prepareToPlay(48000.0, 256);
        int seed = 500;
        // The cases follow each other on one instance without a good state in between. Each one
        // must therefore also cope with what the previous one left.
        for (const auto& c : cases)
        {
            const auto name = "state.garbage." + c.name;
            stage(name);
            // A valid pointer even for the empty block, as a host reading an empty chunk passes.
            const char none = 0;
            const void* data = c.data.getSize() > 0 ? c.data.getData() : &none;
            plugin.setStateInformation(data, static_cast<int>(c.data.getSize()));
            // A load that seemed to go well may have left bad values in the engine, so 0.05 s of
            // audio is rendered and judged after each case.
            const auto problem = renderBriefly(plugin, 0.05, seed++);
            juce::MemoryBlock after;
            plugin.getStateInformation(after);
            report.expect(problem.isEmpty() && after.getSize() > 0, name,
                          problem.isNotEmpty() ? problem
                                               : juce::String(c.data.getSize()) +
                                                     " bytes loaded; renders finite audio, state still " +
                                                     juce::String(after.getSize()) + " bytes");
        }

        // After all that, the good state still loads and reads back exactly.
        stage("state.garbage.recover");
        plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        // The comparison is byte for byte, so a value that one of the damaged states left behind
        // and the good state did not overwrite would show.
        juce::MemoryBlock recovered;
        plugin.getStateInformation(recovered);
        report.expect(recovered == blob, "state.garbage.recover",
                      recovered == blob ? "the original state loads and reads back identically"
                                        : stateDifference("state.garbage.recover", blob, recovered));
        plugin.releaseResources();
    }

    // Damage in the record that the framework's VST3 wrapper appends to the state is
    // parsed by the wrapper before the processor sees anything; each case runs in a
    // child process so that a crash there is reported without ending the run. Such a
    // crash is in the framework's wrapper code, so it is a warning, not a failure.
    void checkWrapperTrailer(const juce::MemoryBlock& blob)
    {
        const auto component = componentStateOf(blob);
        if (!hasWrapperTrailer(component))
        {
            report.info("state.wrapper-trailer", "the component state has no wrapper record");
            return;
        }

        const auto ownSize = pluginDataSize(component);
        // The private data begins after the processor's own data and an 8-byte zero. For 1000
        // bytes with 869 of the processor's own, it runs from 877 to 977, which is the 100 bytes
        // that the record states.
        const auto privateStart = ownSize + 8;
        const auto privateEnd = component.getSize() - wrapperTrailerMagicSize - 8;

        std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
        // Lengths that do not match the data: as long as the whole state, far longer, near and
        // above what a 32-bit integer holds, and negative.
        const std::pair<const char*, juce::int64> sizes[] = {
            {"size-beyond-state", static_cast<juce::int64>(component.getSize())},
            {"size-large", 0x00ffffff},
            {"size-int-max", 0x7fff0000},
            {"size-above-int", juce::int64(1) << 40},
            {"size-negative", -100},
        };
        for (const auto& [sizeName, size] : sizes)
            cases.push_back({sizeName, withWrapperPrivateSize(component, size)});
        juce::Random rng(0x7a11);
        // Changes up to i + 1 bytes of the private data and leaves its length right, so the
        // wrapper reads to the correct place but finds damaged contents. Nothing is done if there
        // is no private data.
        for (int i = 0; i < 6 && privateEnd > privateStart; ++i)
        {
            auto mutated = component;
            for (int k = 0; k <= i; ++k)
                mutated[privateStart +
                        static_cast<size_t>(rng.nextInt(static_cast<int>(privateEnd - privateStart)))] =
                    static_cast<char>(rng.nextInt(256));
            cases.push_back({"private-data-mutated-" + juce::String(i), mutated});
        }

        for (const auto& [caseName, data] : cases)
        {
            const auto name = "state.wrapper-trailer." + caseName;
            stage(name);
            // The child loads a new instance with the state, in folders of its own.
            const auto folder = tessaly::isolation::makePrivateFolder("tessaly-host");
            const auto stateFile = folder.getChildFile("state.bin");
            // Puts the damaged component back into the host's wrapper, since the child loads the
            // state through JUCE like any other host state.
            const auto state = withComponentState(blob, data);
            stateFile.replaceWithData(state.getData(), state.getSize());
            // The mode name comes first and is followed by two paths, the form in which main
            // recognises this child. It is killed after 60 s if it hangs.
            const auto outcome = runIsolated(
                {"state-load", options.bundle.getFullPathName(), stateFile.getFullPathName()}, 60000);
            // Removed here and not by the child, which may have crashed before it could clean up.
            folder.deleteRecursively();
            if (outcome.ok)
                report.pass(name, "loading it did not crash");
            else
                report.warn(name, "loading it " + outcome.detail + " inside the framework's VST3 wrapper");
        }
    }

    //==========================================================================
    static constexpr int editorRounds = 20;

    // The plug-in's standard error from the editor's first opening until its
    // instance is gone (with the assertions of the plug-in's framework), then
    // passed on to the real standard error. The host's own framework log is
    // marked meanwhile, since both framework copies write the same words.
    void captureStandardError()
    {
        // A second call changes nothing, so a capture that is already running is not cut in two.
        if (errorCapture.isCapturing())
            return;
        errorCapture.start();
        hostLog = std::make_unique<tessaly::host::HostLogMarker>();
    }

    // No framework assertion of the plug-in's in what was captured (the host's own
    // lines counted apart).
    void checkCapturedAssertions(const juce::String& name)
    {
        // Without a display the editor check never started a capture. There is nothing to judge
        // then, and no result is given.
        if (!errorCapture.isCapturing())
            return;
        // Marking ends before the captured text is taken, while the log of the host's own
        // framework still goes into the capture.
        hostLog.reset();
        const auto found = tessaly::host::AssertionLines::sort(errorCapture.finish());
        report.expect(found.plugin.isEmpty(), name,
                      found.plugin.isEmpty()
                          ? "none of the plug-in's (" + juce::String(found.hostSide) + " of the host's)"
                          : "the plug-in's framework asserted at " + found.plugin.joinIntoString(", "));
    }

    // These two live in the object and not in a function because the capture spans several checks:
    // it begins in checkEditor and ends in run, after the instance is gone.
    tessaly::host::StandardErrorCapture errorCapture;
    std::unique_ptr<tessaly::host::HostLogMarker> hostLog;

    // The space bar pressed over the plug-in's view, after a click into it (the
    // view's window then holds the keyboard focus), reaches the host's window.
    struct KeyRecorder : juce::KeyListener
    {
        std::vector<juce::KeyPress> keys;
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override
        {
            // Records the key and returns true, which tells JUCE that it was used. It then does
            // not travel on to other components.
            keys.push_back(key);
            return true;
        }
    };
    void checkSpaceBarReachesHost(juce::DocumentWindow& window, juce::AudioProcessorEditor& view)
    {
        tessaly::host::x11::Session session;
        if (!session.isOpen())
        {
            // Skipped and not failed: without the X connection or its extension the key cannot be
            // pressed at all, which says nothing about the plug-in.
            report.skip("editor.space-bar", session.problem().c_str());
            return;
        }
        // A local object, so both listeners have to be removed again before this function returns.
        KeyRecorder recorder;
        window.addKeyListener(&recorder);
        // Listens on the window and on the view, since the key may be delivered to either of them
        // in the host.
        view.addKeyListener(&recorder);
        // A click on the top bar, between the logo and its buttons, moves the
        // keyboard focus into the plug-in's window; the key is pressed once it
        // is there (a click lost on a loaded server is given again, three in
        // all within 30 s, each wait ended by the event).
        const auto bounds = view.getScreenBounds();
        // The native handle is the number of the X window, which the session uses to ask whether
        // the focus lies somewhere below it.
        const auto host = reinterpret_cast<unsigned long>(window.getWindowHandle());
        bool focused = false;
        for (int click = 0; click < 3 && !focused; ++click)
        {
            session.click(bounds.getX() + bounds.getWidth() * 17 / 100, bounds.getY() + 8);
            // The condition asks and stores the answer in one step. The inner loop ends as soon as
            // the focus is there, and the outer loop then gives no further click.
            for (int step = 0; step < 200 && !(focused = session.isFocusBelow(host)); ++step)
                pumpMessages(50);
        }
        // Pressed even if the focus never arrived. The check then fails, and its message tells
        // whether the focus or the key was the problem.
        session.pressKey(0x20);
        // The key travels through the X server to the host's window: wait for it
        // (a bound of 20 s, ended as it arrives).
        for (int step = 0;
             step < 400 && std::none_of(recorder.keys.begin(), recorder.keys.end(),
                                        [](const juce::KeyPress& k) { return k.getKeyCode() == ' '; });
             ++step)
            pumpMessages(50);
        // Both are taken off before the recorder goes out of scope and before the result is
        // judged.
        window.removeKeyListener(&recorder);
        view.removeKeyListener(&recorder);
        const bool space = std::any_of(recorder.keys.begin(), recorder.keys.end(),
                                       [](const juce::KeyPress& k) { return k.getKeyCode() == ' '; });
        report.expect(space, "editor.space-bar",
                      space ? "the host's window received the space bar pressed over the plug-in's view"
                            : "the space bar pressed over the plug-in's view never reached the host (" +
                                  juce::String(static_cast<int>(recorder.keys.size())) + " other keys; " +
                                  (focused ? "the focus was in the plug-in's window)"
                                           : "the focus never came into the plug-in's window)"));
    }

    // The host hides its window with the plug-in's view in it, then shows it again: shown,
    // one window of the plug-in's is viewable in it (neither lost nor doubled; a host may
    // close and open the view meanwhile), with the picture it had (a page at rest differs
    // in a few pixels).
    struct HiddenWindowRounds
    {
        // Counts over all rounds of the editor check: rounds tried with an X connection, those in
        // which exactly one viewable window came back, and those in which the picture did too.
        int rounds = 0, back = 0, pictures = 0;
        juce::String firstProblem;
    } hidden;

    void hideAndShow(juce::DocumentWindow& window, juce::Component& view, int round)
    {
        tessaly::host::x11::Session session;
        auto* peer = window.getPeer();
        if (!session.isOpen() || peer == nullptr)
        {
            // Without an X connection the window is still hidden and shown, so the plug-in goes
            // through it. Nothing is counted, and reportHiddenWindows then reports a skip if no
            // round could be measured.
            window.setVisible(false);
            pumpMessages(80);
            window.setVisible(true);
            pumpMessages(80);
            return;
        }
        const auto handle = reinterpret_cast<unsigned long>(peer->getNativeHandle());
        const auto problem = [&](const juce::String& text)
        {
            // Keeps the first problem only, as later rounds often repeat it. The counts show how
            // many rounds were affected.
            if (hidden.firstProblem.isEmpty())
                hidden.firstProblem = "round " + juce::String(round) + ": " + text;
        };
        const auto grabView = [&]
        {
            // The bounds are read anew each time, as the window may be placed differently after it
            // was shown again.
            const auto bounds = view.getScreenBounds();
            return session.grab(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
        };
        ++hidden.rounds;
        // The picture before, once painted and two in a row agree (the first paint may still be coming).
        auto before = grabView();
        for (int step = 0; step < 50; ++step)
        {
            pumpMessages(100);
            auto next = grabView();
            // Settled means that less than 2 % of the pixels changed since the last look and that
            // no single colour covers 95 % or more. The second part keeps an unpainted view, which
            // does not change either, from passing as finished.
            const bool settled = next.differenceFrom(before) < 0.02 && next.dominantShare() < 0.95;
            before = std::move(next);
            if (settled)
                break;
        }
        // Longer than the plug-in's viewability check takes to notice.
        window.setVisible(false);
        pumpMessages(400);
        window.setVisible(true);
        int viewable = 0;
        size_t windows = 0;
        // Waits up to 3 s and stops as soon as one window exists and it is viewable. A slow server
        // costs time but does not fail the round.
        for (int step = 0; step < 60 && !(windows == 1 && viewable == 1); ++step)
        {
            pumpMessages(50);
            windows = session.peerWindowsBelow(handle, &viewable).size();
        }
        const bool back = windows == 1 && viewable == 1;
        hidden.back += back ? 1 : 0;
        if (!back)
            problem(juce::String(static_cast<int>(windows)) + " windows of the plug-in (" +
                    juce::String(viewable) + " viewable) in the shown window");
        // Starts at the largest possible value, so the loop below takes at least one picture.
        double difference = 1.0;
        tessaly::host::x11::Picture after;
        for (int step = 0; step < 60 && difference > 0.1; ++step)
        {
            pumpMessages(50);
            after = grabView();
            difference = after.differenceFrom(before);
        }
        // The picture from before must show something. Two blank pictures would agree perfectly
        // and prove nothing about the view coming back.
        const bool same = difference <= 0.1 && before.dominantShare() < 0.95;
        hidden.pictures += same ? 1 : 0;
        // Images are kept for failed rounds only, and only if a folder was given, so a normal run
        // writes none.
        if (!same && options.walkImages != juce::File())
        {
            options.walkImages.createDirectory();
            const auto prefix = "hidden-round-" + juce::String(round);
            before.writePpm(
                options.walkImages.getChildFile(prefix + "-before.ppm").getFullPathName().toStdString());
            after.writePpm(
                options.walkImages.getChildFile(prefix + "-after.ppm").getFullPathName().toStdString());
        }
        if (!same)
            problem(juce::String(difference * 100.0, 1) + " % of the picture differs after showing (" +
                    juce::String(before.dominantShare() * 100.0, 1) + " % of one colour before)");
    }

    void reportHiddenWindows()
    {
        // Reached when no round could open its own X connection. Zero of zero would otherwise look
        // like a success.
        if (hidden.rounds == 0)
        {
            report.skip("editor.hidden-window", "no X connection of the host's own");
            return;
        }
        // Both counts have to equal the number of rounds, so one bad round in twenty is a failure.
        const bool ok = hidden.back == hidden.rounds && hidden.pictures == hidden.rounds;
        report.expect(
            ok, "editor.hidden-window",
            juce::String(hidden.back) + " of " + juce::String(hidden.rounds) +
                " rounds with one viewable window of the plug-in's once shown again, " +
                juce::String(hidden.pictures) + " with the picture it had" +
                (hidden.firstProblem.isNotEmpty() ? " (" + hidden.firstProblem + ")" : juce::String()));
    }

    void checkEditor(juce::AudioPluginInstance& plugin)
    {
        stage("editor");
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0)
        {
            report.skip("editor", "no display ($DISPLAY is not set)");
            return;
        }

        report.expect(plugin.hasEditor(), "editor.has-editor", plugin.hasEditor() ? "true" : "false");
        plugin.prepareToPlay(48000.0, 256);
        // Starts before the first editor is made, so that assertions from its construction are
        // caught as well.
        captureStandardError();

        // Twenty rounds as a host gives them: open, hide, show again and close
        // (the first with a longer look at the shown editor).
        for (int round = 1; round <= editorRounds; ++round)
        {
            const auto name = "editor.open-" + juce::String(round);
            stage(name);
            // Returns an editor that already exists, if there is one. Each round therefore has to
            // end with the old editor deleted, which is tested at its end. The pointer here owns
            // the editor and deletes it.
            std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
            if (!report.expect(editor != nullptr, name,
                               editor != nullptr ? "createEditor returned an editor"
                                                 : "createEditor returned null"))
                break;

            // Shown in a window, the host attaches the plug-in's view.
            {
                // The inner block makes the window go away before the editor does, as the window
                // holds a reference to it as its content.
                juce::DocumentWindow window("Tessaly", juce::Colours::black,
                                            juce::DocumentWindow::closeButton);
                window.setUsingNativeTitleBar(true);
                // The window shows the editor without owning it and takes its size from it. With
                // shared ownership the editor would be deleted twice.
                window.setContentNonOwned(editor.get(), true);
                window.setVisible(true);
                // The first round waits longer, since the checks that follow measure the view and
                // type into it.
                pumpMessages(round == 1 ? 400 : 120);
                const int w = editor->getWidth();
                const int h = editor->getHeight();
                if (round == 1)
                {
                    // A view that reports a tiny size was not laid out, although creating it
                    // succeeded.
                    report.expect(w > 10 && h > 10, name + ".size",
                                  juce::String(w) + " x " + juce::String(h) +
                                      " reported by the plug-in's view");
                    checkSpaceBarReachesHost(window, *editor);
                }
                hideAndShow(window, *editor, round);
                // Detaches the editor while both are still alive, so the window's destructor has
                // no content left to deal with.
                window.clearContentComponent();
            }
            stage(name + ".close");
            editor.reset();
            pumpMessages(round == 1 ? 100 : 30);
            // The instance must have forgotten its editor once it was deleted. If not, the next
            // round would be given the old one, so the loop ends here.
            if (plugin.getActiveEditor() != nullptr)
            {
                report.fail(name + ".close", "editor not deleted");
                break;
            }
        }
        report.pass("editor.cycles", juce::String(editorRounds) + " rounds of open, hide, show and close");
        reportHiddenWindows();
        if (xErrorCount.load() > 0)
            report.info("editor.x-errors", juce::String(xErrorCount.load()) + " X protocol errors ignored");
        plugin.releaseResources();
    }

    void checkEditorWalk()
    {
        tessaly::host::EditorWalkHost host;
        // The walk is written outside this class. It gets functions for stages and instances, so
        // its steps fall under the same watchdog and its instances use the same description.
        host.stage = [this](const juce::String& name) { stage(name); };
        host.createInstance = [this](const juce::String& name) { return createInstance(name); };
        host.supportFolder = supportFolder();
        host.imageFolder = options.walkImages;
        tessaly::host::runEditorWalk(report, host);
    }

    static juce::File supportFolder()
    {
        // Gives an empty file if the variable is not set. The session log would then not be found,
        // and the log check would report that.
        const char* supportDir = std::getenv("TESSALY_SUPPORT_DIR");
        return juce::File(juce::String::fromUTF8(supportDir != nullptr ? supportDir : ""));
    }
    static juce::File sessionLogFile() { return supportFolder().getChildFile("Logs/Tessaly.log"); }

    //==========================================================================
    // The session log in the private support folder: every instance made so far
    // opened with a BEGIN banner naming the plug-in's format, and its END banner is
    // its last line (all of them are gone by now).
    void checkLogBanners()
    {
        stage("log.banners");
        const auto logFile = sessionLogFile();
        // A missing log is a failure and not a skip, since instances have been created by now and
        // each of them should have written to it.
        if (!logFile.existsAsFile())
        {
            report.fail("log.banners", "no log at " + logFile.getFullPathName());
            return;
        }

        // "[time][tag][LEVEL] text": the texts of each tag, in file order.
        const std::regex tagged(R"(^\[[^\]]+\]\[([0-9a-f]{8})\]\[[A-Z ]{5}\](?: (.*))?$)");
        // Lines of several instances can be mixed in one log, so they are sorted by tag first.
        // Each tag then reads like the log of one instance, and first and last lines can be
        // judged.
        std::map<std::string, std::vector<std::string>> textsOfTag;
        juce::StringArray lines;
        lines.addLines(logFile.loadFileAsString());
        for (const auto& line : lines)
        {
            std::smatch m;
            const auto text = line.toStdString();
            // Lines of any other form are passed over. A tagged line without text is kept as an
            // empty string, because the checks below count lines.
            if (std::regex_match(text, m, tagged))
                textsOfTag[m[1].str()].push_back(m[2].str());
        }

        const std::string rule(61, '=');
        const std::string begin = "====================      BEGIN LOG      ====================";
        const std::string end = "====================       END LOG       ====================";
        const auto product = "Tessaly 2.2.1r10 " + formatName().toStdString();
        int instances = 0;
        juce::String problem;
        for (const auto& [tag, texts] : textsOfTag)
        {
            // A tag counts as an instance if its second line is the opening banner. Tags used for
            // anything else are left out of the count and the checks.
            if (texts.size() < 2 || texts[1] != begin)
                continue;
            ++instances;
            // The fourth line has to name the product, its version and the format. Fewer than 18
            // lines mean that the opening part is incomplete.
            if (texts.size() < 18 || texts[3] != product)
                problem << tag << ": line 4 is \"" << (texts.size() > 3 ? texts[3] : std::string()) << "\"; ";
            const auto n = texts.size();
            // The last three lines must be the framed closing banner. Anything logged after it, or
            // an instance that never finished, shows up here.
            if (n < 3 || texts[n - 1] != rule || texts[n - 2] != end || texts[n - 3] != rule)
                problem << tag << ": last line \"" << texts[n - 1] << "\" is not the END banner; ";
        }
        // With no instance found, none of the checks above ran, so this is made a failure of its
        // own.
        if (instances == 0)
            problem << "no BEGIN banner in " << logFile.getFullPathName();
        report.expect(problem.isEmpty(), "log.banners",
                      problem.isEmpty() ? juce::String(instances) + " instance(s): " + formatName() +
                                              " BEGIN banner, END last"
                                        : problem);
    }

    // What a memory checker needs to see and little more, as it runs many times
    // slower: two instances created, prepared (which hands the plug-in its speaker
    // arrangements), rendered in two layouts, a state carried from one to the
    // other, and both destroyed (after which the VST2 library is unloaded).
    void checkLoadAndUnload()
    {
        auto plugin = createInstance("instance.create");
        auto second = createInstance("instances.create-second");
        // Both are needed from here on, because the state is carried from one to the other.
        if (plugin == nullptr || second == nullptr)
            return;

        using Set = juce::AudioChannelSet;
        for (const auto& [name, input] : {std::pair<const char*, Set>{"stereo-in", Set::stereo()},
                                          std::pair<const char*, Set>{"mono-in", Set::mono()}})
        {
            const auto check = juce::String("memory.render.") + name;
            stage(check);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(input);
            layout.outputBuses.add(Set::stereo());
            // Released before the layout changes and prepared afterwards, since a layout is not
            // changed on a prepared plug-in. In the first pass there is nothing to release yet.
            plugin->releaseResources();
            const bool applied = plugin->setBusesLayout(layout);
            plugin->prepareToPlay(48000.0, 512);
            // Rendered even if the layout was refused; the outcome below then names the refusal as
            // the cause.
            const auto problem = renderBriefly(*plugin, 0.1, 41);
            report.expect(applied && problem.isEmpty(), check,
                          !applied            ? "the layout was refused"
                          : problem.isEmpty() ? "finite output"
                                              : problem);
        }

        stage("memory.state");
        juce::MemoryBlock blob;
        plugin->getStateInformation(blob);
        // The second instance is given the state without ever being prepared, which covers that
        // order of calls too.
        second->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        juce::MemoryBlock copy;
        second->getStateInformation(copy);
        report.expect(blob.getSize() > 0 && copy == blob, "memory.state",
                      copy == blob ? juce::String(blob.getSize()) + " bytes, identical in the second instance"
                                   : stateDifference("memory.state", blob, copy));

        plugin->releaseResources();
        stage("instance.destroy");
        // Destroyed before the first, the reverse of the order of creation. checkSeveralInstances
        // covers the other order.
        second.reset();
        plugin.reset();
        pumpMessages(50);
        report.pass("instance.destroy", "both instances destroyed");

        // With its last instance gone, JUCE's VST2 loader closes the library (its
        // VST3 loader keeps modules cached for the life of the process).
        if (isVst3())
            return;
        stage("module.unloaded");
        const auto library = options.bundle.getFullPathName().toStdString();
        // With this flag nothing is loaded: a handle comes back only if the library is still in
        // the process. Such a handle counts as a further reference, so it is closed again at once.
        void* still = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr)
            ::dlclose(still);
        report.expect(still == nullptr, "module.unloaded",
                      still == nullptr ? "the library is no longer mapped" : "the library is still loaded");
    }

    void checkSeveralInstances()
    {
        auto first = createInstance("instances.create-first");
        auto second = createInstance("instances.create-second");
        if (first == nullptr || second == nullptr)
            return;
        report.pass("instances.create", "two instances exist at once");

        stage("instances.render-interleaved");
        {
            // Different rates and block sizes on purpose. Settings kept in shared data instead of
            // in the instance would disturb the other one.
            first->prepareToPlay(48000.0, 256);
            second->prepareToPlay(44100.0, 128);
            // Both render the same number of samples, although they run at different rates. Taking
            // turns of 256 samples they then finish at about the same time.
            const auto samples = static_cast<juce::int64>(48000.0 * (options.quick ? 0.1 : 0.5));
            Renderer a(*first, 48000.0, 256, samples, 700);
            Renderer b(*second, 44100.0, 128, samples, 701);
            runOnAudioThread(
                [&]
                {
                    // One block of 256 samples alternates with two of 128, so both advance equally
                    // per turn. A bad block ends everything, because the renderer that failed
                    // would never report that it is finished.
                    while (!a.finished() || !b.finished())
                    {
                        if (!a.finished() && !a.renderBlock(256))
                            return;
                        if (!b.finished() && !b.renderBlock(128))
                            return;
                        if (!b.finished() && !b.renderBlock(128))
                            return;
                    }
                });
            report.expect(a.result.problem.isEmpty(), "instances.render-first",
                          a.result.problem.isEmpty() ? a.result.describe() : a.result.problem);
            report.expect(b.result.problem.isEmpty(), "instances.render-second",
                          b.result.problem.isEmpty() ? b.result.describe() : b.result.problem);
        }
        first->releaseResources();
        second->releaseResources();
        stage("instances.destroy-first");
        // The older instance goes first while the newer one still exists, so anything the first
        // had set up for both must survive it.
        first.reset();
        pumpMessages(50);
        stage("instances.destroy-second");
        second.reset();
        pumpMessages(50);
        report.pass("instances.destroy", "destroyed in creation order");

        // With no instance left, the plug-in must come up again cleanly.
        auto third = createInstance("instances.create-third");
        // Not having a third instance is already reported by createInstance, so nothing is added
        // here.
        if (third == nullptr)
            return;
        third->prepareToPlay(48000.0, 512);
        const auto problem = renderBriefly(*third, 0.1, 702);
        report.expect(problem.isEmpty(), "instances.render-third",
                      problem.isEmpty() ? "renders after all earlier instances were gone" : problem);
        third->releaseResources();
        stage("instances.destroy-third");
        third.reset();
        pumpMessages(50);
        report.pass("instances.destroy-third");
    }

    //==========================================================================
    Options options;
    // Declared ahead of the report and the formats, so it is destroyed after them and still exists
    // while they are taken down.
    Watchdog watchdog;
    Report report;
    // Owns the one format that was added in the constructor. Instances are made through it, and
    // the checks hold them in local pointers that are gone before this member is.
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    RawModuleInfo raw;
    // Has a meaning only if the flag below is set, which happens when the raw factory listed an
    // audio class.
    std::array<std::uint8_t, 16> componentCid{};
    bool haveComponentCid = false;
};

//==============================================================================

int usage()
{
    std::fprintf(
        stderr,
        "usage: tessaly_host check <path/to/Tessaly.vst3 | path/to/Tessaly.so> [options]\n"
        "       tessaly_host check-vst2 <path/to/Tessaly.so> [options]\n"
        "       tessaly_host cost <plug-in> [<plug-in to compare>] [--seconds=N] [--notes=A,B,..] "
        "[--state=FILE]\n"
        "       tessaly_host live-cost <plug-in> [--seconds=N] [--notes=N] "
        "[--editor=none|shown|hidden|window]\n"
        "                    [--page=engine|effects|browser|play] [--polling-pump]: CPU and wakeups "
        "per thread while rendering in real time\n"
        "  check             a .vst3 bundle through VST3 hosting, anything else through VST2 hosting\n"
        "  check-vst2        the VST2-compatible shared object through VST2 hosting\n"
        "  --quick           fewer rates, block sizes and seconds (for slow runs, e.g. valgrind)\n"
        "  --memory-check    only load, render, carry the state and unload (for memory checkers)\n"
        "  --stage-timeout   seconds one stage may take before the run is aborted (0: never;"
        " default 120)\n"
        "  --soak-seconds    length of the random performance at 48 kHz (default 60, 4 with --quick)\n"
        "  --editor-walk     after the editor check, use the editor through X input events (XTest)\n"
        "  --problems-only   print only failed, warned and skipped checks, and the summary\n"
        "  --walk-images=DIR keep the picture of each step of the walk in DIR (PPM)\n"
        "       tessaly_host host-thread <plug-in> [--stage-timeout=SECONDS] [--editor] [--lock-edge=N]\n"
        "                    state, parameter and teardown checks called from a host thread; with\n"
        "                    --editor also the blocked-message-thread cases with the editor open;\n"
        "                    --lock-edge=N only N state calls with the editor open while the host's\n"
        "                    message thread is busy for about the plug-in's lock bound\n"
        "       tessaly_host exit-live <plug-in> [<plug-in> ...]\n"
        "                    plays every plug-in, then exits without unloading them\n"
        "       tessaly_host content-restore <plug-in> <factory library folder>\n"
        "                    projects naming factory content restored from a support folder with the\n"
        "                    library and no database: each note audible, no download tried\n"
        "       tessaly_host factory-pitch <plug-in> <factory library folder>\n"
        "                    each factory preset with a sampler or granular source restored and\n"
        "                    played on one key: its fundamental within 50 cents of where it belongs\n"
        "       tessaly_host export-sequence <plug-in> <factory library folder> [--effects|--presets]\n"
        "                    [--passes=N] [--case=TEXT]  a host's export repeated N times (default 3)\n"
        "                    in one process for the default sound with each effect in slot A and each\n"
        "                    factory preset (those whose name holds TEXT): each pass like the first\n"
        "       tessaly_host cycles <plug-in> [--cycles=N] [--editor] [--rss-growth-limit=MB]\n"
        "                    instances made, played and deleted on the message thread (with --editor\n"
        "                    while another instance's editor is open), then no ERROR in the log; with\n"
        "                    a limit, the trimmed resident memory grows by at most that much\n"
        "       tessaly_host locked-database <plug-in> [--rounds=N] [--ratio-limit=X]\n"
        "                    instances made and deleted on the message thread while another process\n"
        "                    holds the database in an exclusive transaction, against as many without\n"
        "                    (default 7 each, alternating): each median at most X (default 2) times\n"
        "                    the healthy one, sound at once, the file whole and no ERROR in the log\n"
        "       tessaly_host scan <plug-in> [<plug-in to compare>] [--runs=N]\n"
        "                    a host's scan (load, factory, description) timed in N fresh processes\n"
        "                    (default 5): each time and the median\n"
        "       tessaly_host state-cycle <plug-in> [--loads=N] [--blocks=N] [--fresh]\n"
        "                    N loads (default 50): render N blocks (default 8), save, restore, save;\n"
        "                    the two saves must give the same bytes (--fresh: restored in a new instance)\n"
        "  Every mode runs the plug-in in private support, data, cache and home folders, whatever the\n"
        "  environment names; --shared-support-folder=DIR (any mode) makes DIR the support folder\n"
        "  instead, for several processes sharing one\n");
    // A wrong command line ends with 2, so a script can tell it from the 1 of a failed check.
    return 2;
}

// A GUI host makes Xlib thread-safe before anything uses it and keeps X protocol
// errors from ending the process (Xlib's default handler exits). The framework
// does both only for its own applications, not for a console host, so this host
// does it itself. libX11 stays loaded for the life of the process.

int countXError(void*, void* event)
{
    // Called by Xlib on whichever thread met the error, hence the atomic counter. Returning
    // normally is what lets the process go on; Xlib ignores the value.
    ++xErrorCount;
    tessaly::host::x11::noteError(event);
    return 0;
}

void prepareX11()
{
    // Without a display there will be no X connection, so the library is not even loaded, and the
    // program runs on a machine without it.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return;
    // Loaded by name at run time, so the program does not need the library to start. A missing
    // library is not an error here; the functions are simply left alone.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using InitThreads = int (*)();
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    // Has to be the first Xlib call in the process. That is why callers run this function before
    // they initialise JUCE.
    if (auto initThreads = reinterpret_cast<InitThreads>(::dlsym(x11, "XInitThreads")))
        initThreads();
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler>(::dlsym(x11, "XSetErrorHandler")))
        setErrorHandler(countXError);
}

// A new instance given the state in a file, and nothing else: the child process of
// a check whose state may crash the loader. Its folders are the state file's.
int runStateLoad(const juce::File& plugin, const juce::File& stateFile)
{
    // Comes first, before anything can load the plug-in, so that it finds the folders of this test
    // and not those of the user.
    tessaly::isolation::useFoldersBelow(stateFile.getParentDirectory());
    const rlimit noCore{0, 0}; // an expected crash leaves no core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    juce::MemoryBlock state;
    // Status 2 stands for a child that never got as far as the test. The parent accepts 0 alone,
    // so this is reported as well, with its status.
    if (!stateFile.loadFileAsData(state))
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    if (plugin.hasFileExtension("vst3"))
        formats.addFormat(new juce::VST3PluginFormat());
    else
        formats.addFormat(new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, plugin.getFullPathName());
    if (types.isEmpty())
        return 2;
    juce::String error;
    auto instance = formats.createPluginInstance(*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        return 2;
    // Prepared before the state is loaded, so the load meets a running engine.
    instance->prepareToPlay(48000.0, 512);
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // What the restore leaves to the message thread runs too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    instance->releaseResources();
    instance.reset();
    // Reaching this line is the result: the state was loaded and the instance destroyed without a
    // crash.
    return 0;
}

// The host-thread checks, the exit with live instances and the instance cycles, each in its own process.
int runOtherModes(int argc, char** argv)
{
    const juce::String mode = juce::String::fromUTF8(argv[1]);
    // Takes a path relative to the current directory; an absolute path is used as it is.
    const auto fileOf = [](const char* arg)
    { return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(arg)); };
    tessaly::host::reportFatalSignals();
    int result = 1;
    // Before JUCE is initialised below, as Xlib has to be made ready for threads before its first
    // use.
    prepareX11();
    {
        // The braces end JUCE's lifetime before the function returns. The modes run inside them
        // and hand over their result through the variable outside.
        const juce::ScopedJuceInitialiser_GUI juce;
        if (mode == "host-thread")
        {
            int timeout = 120;
            bool editorCases = false;
            int lockEdgeRounds = 0;
            for (int i = 3; i < argc; ++i)
            {
                const juce::String arg = juce::String::fromUTF8(argv[i]);
                if (arg.startsWith("--stage-timeout="))
                    timeout = arg.fromFirstOccurrenceOf("=", false, false).getIntValue();
                else if (arg == "--editor")
                    editorCases = true;
                else if (arg.startsWith("--lock-edge="))
                    lockEdgeRounds =
                        juce::jlimit(1, 100000, arg.fromFirstOccurrenceOf("=", false, false).getIntValue());
            }
            const auto plugin = fileOf(argv[2]);
            const bool vst3 = plugin.hasFileExtension("vst3");
            // With a number of rounds given, only those run, and the option for editor cases has
            // no effect.
            result = lockEdgeRounds > 0
                         ? tessaly::host::runLockEdgeRounds(plugin, vst3, timeout, lockEdgeRounds)
                         : tessaly::host::runHostThreadChecks(plugin, vst3, timeout, editorCases);
        }
        else if (mode == "locked-database")
        {
            tessaly::host::LockedDatabaseOptions options;
            for (int i = 3; i < argc; ++i)
            {
                const juce::String arg = juce::String::fromUTF8(argv[i]);
                // Empty for an option without an equals sign. It is read only in the branches
                // whose prefix contains one.
                const auto value = arg.fromFirstOccurrenceOf("=", false, false);
                if (arg.startsWith("--rounds="))
                    options.rounds = juce::jlimit(1, 1000, value.getIntValue());
                else if (arg.startsWith("--ratio-limit="))
                    options.ratioLimit = juce::jlimit(1.0, 1000.0, value.getDoubleValue());
                else if (arg.startsWith("--stage-timeout="))
                    options.stageTimeoutSeconds = value.getIntValue();
                else
                    return usage();
            }
            result = tessaly::host::runLockedDatabase(fileOf(argv[2]), options);
        }
        else if (mode == "cycles")
        {
            tessaly::host::InstanceCycleOptions options;
            for (int i = 3; i < argc; ++i)
            {
                const juce::String arg = juce::String::fromUTF8(argv[i]);
                const auto value = arg.fromFirstOccurrenceOf("=", false, false);
                if (arg.startsWith("--cycles="))
                    options.cycles = juce::jlimit(1, 100000, value.getIntValue());
                else if (arg == "--editor")
                    options.editorOpen = true;
                else if (arg.startsWith("--rss-growth-limit="))
                    options.rssGrowthLimitMb = value.getDoubleValue();
                else if (arg.startsWith("--stage-timeout="))
                    options.stageTimeoutSeconds = value.getIntValue();
                else
                    return usage();
            }
            result = tessaly::host::runInstanceCycles(fileOf(argv[2]), options);
        }
        else
        {
            // This mode takes no options: every argument after the mode name is a plug-in path.
            juce::StringArray plugins;
            for (int i = 2; i < argc; ++i)
                plugins.add(fileOf(argv[i]).getFullPathName());
            result = tessaly::host::runExitWithLiveInstances(plugins);
        }
    }
    return result;
}

// The arguments without --shared-support-folder=DIR, whose folder is kept in shared.
std::vector<char*> withoutSharedSupportOption(int argc, char** argv, juce::File& shared)
{
    static constexpr const char* option = "--shared-support-folder=";
    std::vector<char*> kept;
    // Index 0 is the program's name and is kept unseen. If the option is given more than once, the
    // last one counts.
    for (int i = 0; i < argc; ++i)
        if (i > 0 && std::strncmp(argv[i], option, std::strlen(option)) == 0)
            shared = juce::File::getCurrentWorkingDirectory().getChildFile(
                juce::String::fromUTF8(argv[i] + std::strlen(option)));
        else
            kept.push_back(argv[i]);
    // Keeps the rule that an argument list ends with a null pointer. The caller takes that entry
    // off the count again.
    kept.push_back(nullptr);
    return kept;
}

// The mode named by the first argument.
int runMode(int argc, char** argv)
{
    // The modes are tried in turn, and the first that fits takes over completely. Each test looks
    // at the number of arguments before it reads one, so a short command line falls through to the
    // usage text.
    if (argc >= 2 && std::strcmp(argv[1], "cost") == 0)
        return runCostReport(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "scan") == 0)
        return runScanTiming(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "scan-once") == 0)
        return runScanOnce(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "live-cost") == 0)
    {
        // Has to come before the mode itself, which may open an editor and with it the X
        // connection.
        prepareX11();
        return runLiveCost(argc, argv);
    }
    // Takes exactly one argument after the mode. With any other number the command is not
    // recognised and ends in the usage text.
    if (argc == 3 && std::strcmp(argv[1], tessaly::isolation::holdDatabaseMode) == 0)
        return tessaly::isolation::runDatabaseHolder(argv[2]);
    if (argc >= 3 && (std::strcmp(argv[1], "host-thread") == 0 || std::strcmp(argv[1], "exit-live") == 0 ||
                      std::strcmp(argv[1], "cycles") == 0 || std::strcmp(argv[1], "locked-database") == 0))
        return runOtherModes(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "state-cycle") == 0)
    {
        int loads = 50, blocks = 8;
        bool fresh = false;
        for (int i = 3; i < argc; ++i)
        {
            const juce::String arg = juce::String::fromUTF8(argv[i]);
            if (arg.startsWith("--loads="))
                loads = juce::jlimit(1, 100000, arg.fromFirstOccurrenceOf("=", false, false).getIntValue());
            else if (arg.startsWith("--blocks="))
                blocks = juce::jlimit(1, 10000, arg.fromFirstOccurrenceOf("=", false, false).getIntValue());
            else if (arg == "--fresh")
                fresh = true;
            else
                return usage();
        }
        // Set up before any plug-in is loaded, so that a crash during the load is reported too.
        tessaly::host::reportFatalSignals();
        return runStateCycle(
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2])), loads,
            blocks, fresh);
    }
    if (argc == 4 && std::strcmp(argv[1], "factory-pitch") == 0)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const juce::ScopedJuceInitialiser_GUI juce;
        return tessaly::host::runFactoryPitch(cwd.getChildFile(juce::String::fromUTF8(argv[2])),
                                              cwd.getChildFile(juce::String::fromUTF8(argv[3])),
                                              tessaly::isolation::supportFolder());
    }
    if (argc >= 4 && std::strcmp(argv[1], "export-sequence") == 0)
    {
        // Without either option both effects and presets are run. If both options are given, the
        // later one counts.
        auto cases = tessaly::host::ExportCases::all;
        int passes = 3;
        juce::String only;
        for (int i = 4; i < argc; ++i)
        {
            const juce::String arg = juce::String::fromUTF8(argv[i]);
            if (arg == "--effects")
                cases = tessaly::host::ExportCases::effects;
            else if (arg == "--presets")
                cases = tessaly::host::ExportCases::presets;
            else if (arg.startsWith("--passes="))
                passes = juce::jlimit(2, 100, arg.fromFirstOccurrenceOf("=", false, false).getIntValue());
            else if (arg.startsWith("--case="))
                only = arg.fromFirstOccurrenceOf("=", false, false);
            else
                return usage();
        }
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        tessaly::host::reportFatalSignals();
        const juce::ScopedJuceInitialiser_GUI juce;
        return tessaly::host::runExportSequence(cwd.getChildFile(juce::String::fromUTF8(argv[2])),
                                                cwd.getChildFile(juce::String::fromUTF8(argv[3])),
                                                tessaly::isolation::supportFolder(), cases, passes, only);
    }
    if (argc == 4 && std::strcmp(argv[1], "content-restore") == 0)
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const juce::ScopedJuceInitialiser_GUI juce;
        return tessaly::host::runContentRestore(cwd.getChildFile(juce::String::fromUTF8(argv[2])),
                                                cwd.getChildFile(juce::String::fromUTF8(argv[3])),
                                                tessaly::isolation::supportFolder());
    }
    // Forces VST2 hosting whatever the file is called, while the plain mode decides by the
    // extension.
    const bool explicitVst2 = argc >= 3 && std::strcmp(argv[1], "check-vst2") == 0;
    if (argc < 3 || (std::strcmp(argv[1], "check") != 0 && !explicitVst2))
        return usage();

    Options options;
    options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2]));
    // Only a path ending in vst3 given to the plain mode selects VST3 hosting. Any other
    // extension, or none, means the shared object.
    options.format = explicitVst2 || !options.bundle.hasFileExtension("vst3") ? Format::vst2 : Format::vst3;
    // An unknown option ends the run with the usage text instead of being ignored, so a misspelt
    // one cannot quietly run a different test.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--quick")
            options.quick = true;
        else if (arg == "--memory-check")
            options.memoryCheck = true;
        else if (arg.startsWith("--stage-timeout="))
            options.stageTimeoutSeconds = arg.fromFirstOccurrenceOf("=", false, false).getIntValue();
        else if (arg == "--editor-walk")
            options.editorWalk = true;
        else if (arg == "--problems-only")
            options.problemsOnly = true;
        else if (arg.startsWith("--walk-images="))
            options.walkImages = juce::File::getCurrentWorkingDirectory().getChildFile(
                arg.fromFirstOccurrenceOf("=", false, false));
        else if (arg.startsWith("--soak-seconds="))
            options.soakSeconds =
                juce::jlimit(0.1, 3600.0, arg.fromFirstOccurrenceOf("=", false, false).getDoubleValue());
        else
            return usage();
    }

    tessaly::host::reportFatalSignals();
    // Before the next line, which initialises JUCE and may open the X connection.
    prepareX11();

    // Created before the test and therefore destroyed after it, as the formats and the plug-in
    // instances need JUCE until the very end.
    const juce::ScopedJuceInitialiser_GUI juce;
    HostTest test(options);
    return test.run();
}
} // namespace

// Every mode runs the plug-in in folders of this process only: the support,
// data, cache and home folders the caller's environment names may be a
// musician's own. A state-load child uses the folder its parent made for it
// (the parent removes it, also after the expected crash).
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "state-load") == 0)
    {
        // Handled ahead of the private folders below, because this child is meant to work in the
        // folder its parent made for it.
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return runStateLoad(cwd.getChildFile(juce::String::fromUTF8(argv[2])),
                            cwd.getChildFile(juce::String::fromUTF8(argv[3])));
    }
    juce::File sharedSupport;
    // The shared folder's option is taken out here, so the modes do not have to know it and their
    // argument counts stay right.
    auto arguments = withoutSharedSupportOption(argc, argv, sharedSupport);
    // Lives until main returns and so covers the whole mode. It has to be set up before any
    // plug-in is loaded, as that reads the folders from the environment.
    const tessaly::isolation::ScopedPrivateFolders folders("tessaly-host");
    // After the private folders were set, so that the shared one replaces the support folder and
    // leaves the others private. The last argument allows the existing value to be overwritten.
    if (sharedSupport != juce::File())
        ::setenv("TESSALY_SUPPORT_DIR", sharedSupport.getFullPathName().toRawUTF8(), 1);
    // The list ends with a null pointer that is not an argument, so the count is one less than the
    // size.
    return runMode(static_cast<int>(arguments.size()) - 1, arguments.data());
}
