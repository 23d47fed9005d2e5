// The envelope modulator driven the way the synth voices drive it: a small
// voice driver calls the per-voice callbacks in the voices' order (copy on a
// hand-over, note start, the amp envelope once per sample and the others once
// per control period, release, stop) while the node's own blocks run between.
// Timings are checked against the set times in samples; the global value
// against the largest or smallest of the envelopes it stands for.

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tessaly::test::FakeProcessorInterface;
using tessaly::test::ScopedAllocationCount;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int ampModule = 7;
constexpr int ampFirstRow = 4;

// Global index of row r of the envelope of a module (7, or 4n + 4 for slot n).
int rowIndex(int module, int row)
{
    // The amp envelope's nine rows take indices 4 to 12, so slot 1 starts at 13 and each further
    // slot 18 later: module 16 is slot 3 and row 0 lands on 13 + 18 * 2 = 49. Module 7 needs its
    // own branch, because the slot formula would give it (7 - 4) / 4 - 1 = -1 and a negative
    // index.
    return module == ampModule ? ampFirstRow + row : 13 + 18 * ((module - 4) / 4 - 1) + row;
}

// One envelope node on its own, its nine parameters registered, with a voice
// driver in the voices' order.
struct EnvelopeRig
{
    explicit EnvelopeRig(int module = ampModule, double sampleRate = rate) : node(module, &processor)
    {
        for (int r = 0; r < QXVADSRNode::numRows; ++r)
        {
            parameters.push_back(std::make_unique<QXVParameter>(&processor, rowIndex(module, r),
                                                                getParameterDefinition(rowIndex(module, r))));
            // Rows are registered in order before prepareToPlay, and the node gets a raw pointer
            // while the rig keeps ownership.
            node.parameterHandler->registerParameter(r, parameters.back().get(), cache);
        }
        // Set by hand for a node on its own; noteOn below also reads it to decide about the poly
        // legato copy.
        node.isAmpEnvelope = module == ampModule;
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(sampleRate, blockSize);
        audio.setSize(node.getTotalNumInputChannels(), blockSize);
    }

    QXVParameter& parameter(int row) { return *parameters[static_cast<size_t>(row)]; }
    QXVNodeHandler_VoicedMods& mods() { return *node.voicedModsHandler; }
    void set(int row, float plain) { parameter(row).setPlainValue(plain); }
    // The closing block is what carries the new values into node.settings. Rows outside these
    // four, such as level or hold, must be set before this call to be picked up by the same block.
    void setTimes(float attack, float decay, float sustain, float release)
    {
        set(QXVADSRNode::attackRow, attack);
        set(QXVADSRNode::decayRow, decay);
        set(QXVADSRNode::sustainRow, sustain);
        set(QXVADSRNode::releaseRow, release);
        block();
    }

    // One block of the node; the value on its output channel 0.
    float block(int n = blockSize)
    {
        // The last argument keeps the storage when the length shrinks, so going from 512 samples
        // to 1 and back allocates nothing. The allocation test at the end relies on this.
        audio.setSize(audio.getNumChannels(), n, false, false, true);
        audio.clear();
        node.processBlock(audio, midi);
        return audio.getSample(0, 0);
    }

    // The voice side of a note start on voice v.
    void noteOn(int v, bool mono = false, bool legato = false)
    {
        // The voice started last counts only if it is another voice and its envelope is not idle.
        // A releasing voice is therefore active but not held, and that difference decides between
        // continuing and restarting below.
        const bool previousActive = previous >= 0 && previous != v && sounding(previous);
        const bool previousHeld = previousActive && held(previous);
        QXVVoiceNoteOnState state;
        state.monoMode = mono;
        state.legatoActive = legato;
        // A poly note is always fresh, a mono note only when nothing sounds before it. Retrigger
        // is off in one case alone: legato with the previous key still held. Mono legato after a
        // voice in decay gives fresh = false, retrigger = false; after a releasing voice, fresh =
        // false, retrigger = true.
        state.startsFresh = mono ? !previousActive : true;
        state.retrigger = !(legato && previousHeld);
        state.previousVoiceActive = previousActive;
        state.previousVoiceSounding = previousHeld;
        state.previousVoiceIndex = previous;
        auto& m = mods();
        // Mono takes over the previous voice's envelope whenever that still sounds; poly does so
        // only for legato, and not for the amp envelope. The copy has to come before
        // onNoteStarted, which then continues or restarts the copied state.
        if (((mono && previousActive) || (!mono && legato && previousActive && !node.isAmpEnvelope)) &&
            m.onCopyVoiceState)
            m.onCopyVoiceState(previous, v);
        m.activeVoices.set(static_cast<size_t>(v));
        m.voiceOrder.moveToEnd(v);
        // Reset before the callback, so that anything onNoteStarted writes to these values stands.
        m.voiceStartValues[static_cast<size_t>(v)] = m.lastVoiceValues[static_cast<size_t>(v)] =
            m.voiceValues[static_cast<size_t>(v)] = m.idleValue;
        m.onNoteStarted(v, juce::MPENote(), state);
        previous = v;
    }
    void noteOff(int v) { mods().onNoteReleased(v, juce::MPENote()); }
    void stop(int v)
    {
        mods().voiceOrder.remove(v);
        mods().lastStoppedVoice = v;
        mods().onVoiceStopped(v, juce::MPENote());
    }
    // n calls of one sample (the amp envelope's way); the values the voice reads.
    std::vector<float> advance(int v, int n, int period = 1)
    {
        // Entry i is the value after i + 1 calls, that is (i + 1) * period samples. The vector
        // grows on the heap, so this helper must stay out of code whose allocations are counted.
        std::vector<float> values;
        QXVNoteLevelModulationInfo info;
        info.numSamples = period;
        for (int i = 0; i < n; ++i)
        {
            mods().onAdvanceVoice(v, info);
            values.push_back(mods().voiceValues[static_cast<size_t>(v)]);
        }
        return values;
    }
    QXVADSR& envelope(int v) { return *node.envelopeOf(v); }
    bool sounding(int v) { return !envelope(v).isIdle(); }
    bool held(int v)
    {
        // Every segment but idle and release counts as a key held down, while sounding() also
        // accepts release.
        return envelope(v).segment != QXVADSR::idle && envelope(v).segment != QXVADSR::release;
    }

    // Declaration order matters: the node is constructed with the processor's address and holds
    // pointers to the parameters, so those members come first and are destroyed after it.
    FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    QXVADSRNode node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    int previous = -1;
};

int firstIndexOfMax(const std::vector<float>& values)
{
    // On a plateau max_element gives the first of the equal samples, which is where the attack
    // ends. An empty vector gives 0, so callers must pass at least one value before indexing with
    // the result.
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}
} // namespace

TEST(EnvelopeNode, AmpEnvelopeFollowsItsTimesInSamples)
{
    EnvelopeRig rig;
    rig.setTimes(0.010f, 0.100f, 0.5f, 0.050f);
    rig.noteOn(3);
    const auto held = rig.advance(3, 8000);
    // Attack 10 ms = 480 samples, then 100 ms (4,800) down to the sustain level.
    EXPECT_NEAR(firstIndexOfMax(held), 480, 1);
    EXPECT_NEAR(held[static_cast<size_t>(firstIndexOfMax(held))], 1.0f, 1e-3f);
    EXPECT_NEAR(held[5280], 0.5f, 1e-3f);
    // Sample 8,000 lies well past the 5,280 of attack and decay, so the level has settled and the
    // tolerance can be much tighter.
    EXPECT_NEAR(held.back(), 0.5f, 1e-6f);

    rig.noteOff(3);
    const auto released = rig.advance(3, 2600);
    // Release 50 ms = 2,400 samples.
    EXPECT_GT(released[2000], 0.0f);
    EXPECT_EQ(released[2401], 0.0f);
    EXPECT_TRUE(rig.envelope(3).isIdle());
}

TEST(EnvelopeNode, SettingsFollowTheParametersInBlocksAndAtOnceAtNoteStart)
{
    EnvelopeRig rig;
    rig.setTimes(0.010f, 0.100f, 0.5f, 0.050f);
    // Compared with the parameter's own reading and not with 0.010, so rounding in the parameter's
    // mapping affects both sides alike.
    EXPECT_FLOAT_EQ(rig.node.settings.attack, rig.parameter(QXVADSRNode::attackRow).getNextSmoothedValue(0));
    EXPECT_EQ(rig.node.settings.sustain, 0.5f);
    rig.set(QXVADSRNode::sustainRow, 0.25f);
    rig.block();
    EXPECT_EQ(rig.node.settings.sustain, 0.25f);
    rig.noteOn(0);
    EXPECT_EQ(rig.envelope(0).settings.sustain, 0.25f);
    // Voice 40 has played no note, so this shows that settings also reach voices other than the
    // one started.
    EXPECT_EQ(rig.envelope(40).settings.sustain, 0.25f);
}

TEST(EnvelopeNode, AmpEnvelopeIgnoresItsLevelAndShowsTheLargestValue)
{
    EnvelopeRig rig;
    rig.set(QXVADSRNode::levelRow, -1.0f);
    rig.setTimes(0.001f, 0.001f, 0.5f, 0.2f);
    EXPECT_EQ(rig.node.settings.level, 1.0f);
    rig.noteOn(0);
    // Attack and decay take 48 samples each, so 500 samples are enough to be at sustain, while the
    // 10 given to voice 1 leave it inside its attack.
    rig.advance(0, 500); // at sustain, 0.5
    rig.noteOn(1);
    rig.advance(1, 10); // rising
    // updateParameters(0) reads without moving the envelope on. The reads come before block(),
    // which advances the node's own envelope and would make a later reading differ from the
    // published value.
    const float voice0 = rig.envelope(0).updateParameters(0);
    const float voice1 = rig.envelope(1).updateParameters(0);
    const float own = rig.node.nodeEnvelope.updateParameters(0);
    const float out = rig.block();
    EXPECT_EQ(out, std::max({voice0, voice1, own}));
    EXPECT_NEAR(out, 0.5f, 1e-3f);
}

TEST(EnvelopeNode, SlotEnvelopeWithNegativeLevelShowsTheSmallestValue)
{
    EnvelopeRig rig(16);
    rig.set(QXVADSRNode::levelRow, -0.5f);
    rig.setTimes(0.001f, 0.001f, 0.5f, 0.2f);
    EXPECT_EQ(rig.node.settings.level, -0.5f);
    rig.noteOn(0);
    rig.advance(0, 10, 64); // at sustain
    // Voice 1 is started but not advanced, so the two voices read different values. Otherwise the
    // smallest and largest would coincide and the last check could not tell them apart.
    rig.noteOn(1);
    const float voice0 = rig.envelope(0).updateParameters(0);
    const float voice1 = rig.envelope(1).updateParameters(0);
    const float own = rig.node.nodeEnvelope.updateParameters(0);
    rig.block(1);
    const float out = rig.audio.getSample(0, 0);
    EXPECT_EQ(out, std::min({voice0, voice1, own}));
    EXPECT_LT(out, std::max({voice0, voice1}));
}

TEST(EnvelopeNode, ReleaseZeroEndsAtOnceAndOneShotIgnoresTheKey)
{
    {
        EnvelopeRig rig;
        rig.setTimes(0.001f, 0.01f, 0.5f, 0.0f);
        rig.noteOn(2);
        rig.advance(2, 100);
        rig.noteOff(2);
        // No advance runs between the key release and this check: a zero release must end inside
        // the callback itself.
        EXPECT_TRUE(rig.envelope(2).isIdle());
    }
    {
        EnvelopeRig rig;
        rig.node.nodeState.setProperty("EnvelopeMode", 1, nullptr);
        rig.setTimes(0.001f, 0.01f, 0.5f, 0.05f);
        rig.noteOn(2);
        rig.advance(2, 100);
        const int segment = rig.envelope(2).segment;
        const int position = rig.envelope(2).sampleInSegment;
        rig.noteOff(2);
        EXPECT_EQ(rig.envelope(2).segment, segment);
        EXPECT_EQ(rig.envelope(2).sampleInSegment, position);
        // It releases after its decay by itself.
        rig.advance(2, 48000);
        // Attack, decay and release add up to 48 + 480 + 2,400 = 2,928 samples, far fewer than the
        // 48,000 advanced.
        EXPECT_TRUE(rig.envelope(2).isIdle());
    }
}

TEST(EnvelopeNode, MonoLegatoSecondKeyRestartsOnlyAnIdleOrReleasingEnvelope)
{
    for (const bool amp : {true, false})
    {
        SCOPED_TRACE(amp ? "amp" : "slot");
        EnvelopeRig rig(amp ? 7 : 8);
        rig.setTimes(0.01f, 0.05f, 0.5f, 0.05f);
        rig.noteOn(0, true, true);
        // The attack is 480 samples and the decay 2,400, so 1,000 samples end inside the decay, at
        // a position that a restart would visibly lose.
        rig.advance(0, 1000);
        ASSERT_EQ(rig.envelope(0).segment, QXVADSR::decay);
        const int position = rig.envelope(0).sampleInSegment;
        rig.noteOn(1, true, true); // the first key still held
        // The hand-over copies voice 0 into voice 1, and with retrigger off the note start leaves
        // segment and position as copied.
        EXPECT_EQ(rig.envelope(1).segment, QXVADSR::decay);
        EXPECT_EQ(rig.envelope(1).sampleInSegment, position);

        // Releasing: restarted.
        rig.noteOff(1);
        // Voice 1 is now releasing: still active, so its state is copied, but no longer held, so
        // retrigger is on and the attack begins again at sample 0.
        rig.noteOn(2, true, true);
        EXPECT_EQ(rig.envelope(2).segment, QXVADSR::attack);
        EXPECT_EQ(rig.envelope(2).sampleInSegment, 0);
    }
}

TEST(EnvelopeNode, SyncedAttackAtZeroStartsPastTheAttack)
{
    // In mode 0 the note starts in the first segment that has a length, and in sustain if neither
    // hold nor decay has one. Mode 2 with the same zero lengths still starts in the attack.
    const struct
    {
        int mode;
        float hold, decay;
        int first;
    } cases[] = {
        {0, 0.01f, 0.05f, QXVADSR::hold},
        {0, 0.0f, 0.05f, QXVADSR::decay},
        {0, 0.0f, 0.0f, QXVADSR::sustain},
        {2, 0.0f, 0.0f, QXVADSR::attack},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " hold " << c.hold << " decay " << c.decay);
        EnvelopeRig rig(20);
        rig.node.nodeState.setProperty("EnvelopeMode", c.mode, nullptr);
        // Mapping 1 makes the row a synced one. It is set before the value and before the block in
        // setTimes, so that 0 is read as a synced index.
        rig.parameter(QXVADSRNode::attackRow).setTessalyMappingSkipModel(1);
        rig.set(QXVADSRNode::attackRow, 0.0f);
        rig.set(QXVADSRNode::holdRow, c.hold);
        rig.setTimes(0.0f, c.decay, 0.5f, 0.05f);
        EXPECT_EQ(rig.node.settings.attack, 0.0f);
        rig.noteOn(0);
        EXPECT_EQ(rig.envelope(0).segment, c.first);
    }
}

TEST(EnvelopeNode, SyncedTimesAreLengthsAtTheTempo)
{
    EnvelopeRig rig(8);
    rig.parameter(QXVADSRNode::decayRow).setTessalyMappingSkipModel(1);
    rig.set(QXVADSRNode::decayRow, 16.0f); // "1/4"
    rig.block();
    // One beat at the fallback tempo of 120 BPM.
    EXPECT_NEAR(rig.node.settings.decay, 0.5f, 1e-6f);
}

// Blocks in which no parameter changes reuse the rows' values: a synced time,
// which the node turns into seconds in place, must stay a length at the tempo,
// and a change after such blocks is taken at the next block.
TEST(EnvelopeNode, BlocksAtRestKeepSyncedTimesAndTakeTheNextChange)
{
    EnvelopeRig rig(8);
    rig.parameter(QXVADSRNode::decayRow).setTessalyMappingSkipModel(1);
    rig.set(QXVADSRNode::decayRow, 16.0f); // "1/4"
    rig.set(QXVADSRNode::sustainRow, 0.5f);
    for (int b = 0; b < 6; ++b)
    {
        rig.block();
        // Were the result of one block converted again in the next, the decay would leave 0.5 from
        // the second block on, which a single block could not show.
        ASSERT_NEAR(rig.node.settings.decay, 0.5f, 1e-6f) << "block " << b;
        ASSERT_EQ(rig.node.settings.sustain, 0.5f) << "block " << b;
    }
    rig.set(QXVADSRNode::sustainRow, 0.25f);
    rig.block();
    EXPECT_EQ(rig.node.settings.sustain, 0.25f);
    // The sustain change makes the node read its rows again, and the untouched synced decay must
    // come through that as the same length.
    EXPECT_NEAR(rig.node.settings.decay, 0.5f, 1e-6f);
}

TEST(EnvelopeNode, DisplayNames)
{
    EXPECT_EQ(EnvelopeRig(7).node.getModuleDisplayName(), "Amp Envelope");
    EXPECT_EQ(EnvelopeRig(16).node.getModuleDisplayName(), "Envelope 3");
    EXPECT_EQ(EnvelopeRig(40).node.getModuleDisplayName(), "Envelope 9");
}

TEST(EnvelopeNode, PrepareLeavesEveryEnvelopeIdle)
{
    EnvelopeRig rig;
    rig.setTimes(0.01f, 0.05f, 0.5f, 0.05f);
    for (int v = 0; v < 40; ++v)
        rig.noteOn(v);
    rig.advance(5, 100);
    rig.node.prepareToPlay(rate, blockSize);
    EXPECT_TRUE(rig.node.nodeEnvelope.isIdle());
    for (int v = 0; v < QXVADSRNode::numVoices; ++v)
    {
        EXPECT_TRUE(rig.envelope(v).isIdle()) << v;
        // -10000 is the "no value" mark, so preparing again must wipe the values of voices that
        // were playing as well as their envelopes.
        EXPECT_EQ(rig.mods().voiceValues[static_cast<size_t>(v)], -10000.0f);
        EXPECT_EQ(rig.mods().voiceStartValues[static_cast<size_t>(v)], -10000.0f);
    }
    EXPECT_TRUE(rig.mods().voiceOrder.empty());
}

TEST(EnvelopeNode, EnvelopeModeFromStateIsHeldToItsRange)
{
    EnvelopeRig rig;
    const struct
    {
        // Numbers outside 0 to 2 go to the nearest end, so 7 gives 2 and -1 gives 0. Text without
        // a number reads as 0.
        juce::var stored;
        int mode;
    } cases[] = {{7, 2}, {-1, 0}, {"x", 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toString());
        rig.node.nodeState.setProperty("EnvelopeMode", c.stored, nullptr);
        // The getter reads the state directly and is right before any block, while settings.mode
        // follows only after one.
        EXPECT_EQ(rig.node.getEnvelopeMode(), c.mode);
        rig.block();
        EXPECT_EQ(rig.node.settings.mode, c.mode);
    }
}

TEST(EnvelopeNode, GlobalValueIsOneConstantPerBlockAndResyncPublishesIt)
{
    EnvelopeRig rig(8);
    rig.setTimes(0.02f, 0.05f, 0.5f, 0.05f);
    rig.noteOn(0);
    rig.block(); // the node's own envelope advances one block
    rig.block();
    const float first = rig.audio.getSample(0, 0);
    EXPECT_GT(first, 0.0f);
    // block() clears the buffer first, which sets JUCE's cleared flag. The node has to write in a
    // way that resets it, or later buffer operations may treat the block as silence.
    EXPECT_FALSE(rig.audio.hasBeenCleared());
    for (int i = 1; i < blockSize; ++i)
        ASSERT_EQ(rig.audio.getSample(0, i), first) << i;
    // The voices' values read "no value" once the block is over.
    EXPECT_EQ(rig.mods().voiceValues[0], -10000.0f);

    // A read hands over a segment that has just ended, so the value settles first.
    rig.node.nodeEnvelope.updateParameters(0);
    const float own = rig.node.nodeEnvelope.updateParameters(0);
    // Three stale zeros, so that resyncToHost must both correct the size and overwrite the value.
    rig.node.outputValues.assign(3, 0.0f);
    rig.node.resyncToHost();
    ASSERT_EQ(rig.node.outputValues.size(), 1u);
    EXPECT_EQ(rig.node.outputValues[0], own);
}

TEST(EnvelopeNode, ReleasedMonoNoteReleasesTheNodeEnvelopeAtTheNextBlock)
{
    EnvelopeRig rig(8);
    rig.setTimes(0.001f, 0.001f, 0.5f, 0.05f);
    rig.noteOn(0, true, false);
    rig.block();
    rig.noteOff(0);
    // The key release only raises a flag for the node's own envelope; the next block acts on it
    // and lowers it.
    EXPECT_TRUE(rig.node.releasePending);
    rig.block();
    EXPECT_FALSE(rig.node.releasePending);
    // The 50 ms release is 2,400 samples, so after one 512-sample block the envelope is still in
    // it and not yet idle.
    EXPECT_EQ(rig.node.nodeEnvelope.segment, QXVADSR::release);
}

TEST(EnvelopeNode, DisplayRecordFollowsTheNewestVoiceAndIsPublishedPerBlock)
{
    EnvelopeRig rig(8);
    rig.setTimes(0.01f, 0.05f, 0.5f, 0.05f);
    rig.block();
    EXPECT_EQ(rig.node.getDisplayRecord().stage, QXVADSR::idle);
    EXPECT_TRUE(rig.node.getDisplayRecord().showsNodeEnvelope);

    rig.noteOn(4);
    rig.advance(4, 10, 64);
    // Nothing published before the block ends.
    EXPECT_EQ(rig.node.getDisplayRecord().stage, QXVADSR::idle);
    rig.block();
    auto record = rig.node.getDisplayRecord();
    // The block does not move the voices' envelopes, so the published record can be compared with
    // the live one afterwards.
    EXPECT_EQ(record.stage, rig.envelope(4).segment);
    EXPECT_EQ(record.position, rig.envelope(4).sampleInSegment);
    EXPECT_EQ(record.decaySamples, rig.envelope(4).decaySamples);
    EXPECT_EQ(record.newestVoice, 4);
    EXPECT_FALSE(record.showsNodeEnvelope);
    EXPECT_FALSE(record.mono);

    // Mono play shows the node's own envelope.
    rig.noteOn(5, true, false);
    rig.block();
    record = rig.node.getDisplayRecord();
    EXPECT_TRUE(record.mono);
    EXPECT_TRUE(record.showsNodeEnvelope);
}

TEST(EnvelopeNode, CallbacksAllocateNothingAndIgnoreVoicesOutsideThePool)
{
    EnvelopeRig rig(8);
    rig.setTimes(0.01f, 0.05f, 0.5f, 0.05f);
    std::size_t allocations = 0;
    {
        // Counting starts after the rig is built and its settings are in place, so only the
        // callbacks and blocks are measured.
        const ScopedAllocationCount count;
        for (int round = 0; round < 50; ++round)
        {
            const int v = round % 40;
            // Remainders by 3 and by 2 together run through all four pairs of mono and legato
            // every six rounds.
            rig.noteOn(v, round % 3 == 0, round % 2 == 0);
            // The callback is called directly because the rig's advance() would allocate for its
            // result vector.
            QXVNoteLevelModulationInfo info;
            info.numSamples = 64;
            for (int i = 0; i < 4; ++i)
                rig.mods().onAdvanceVoice(v, info);
            rig.noteOff(v);
            rig.block(round % 2 == 0 ? 1 : blockSize);
            rig.stop(v);
            rig.mods().onAdvanceVoice(41, QXVNoteLevelModulationInfo{});
            rig.mods().onCopyVoiceState(0, 99);
            rig.mods().onNoteReleased(-1, juce::MPENote());
        }
        // Read while the counter is alive but checked outside its scope, so the check's own work
        // is not counted.
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0u);
}
