/*
 * Owns the synth's voices and feeds them notes, settings and memory. The constructor builds a pool
 * of playing voices under an MPE synthesiser plus one display voice that never plays notes;
 * prepareToPlay sizes them for the sample rate. While playing, MIDI is rewritten for mono play and
 * each voice's modules get settings read from the node's parameter rows and state. For the editor,
 * refreshDisplayVoice publishes records through a mailbox and pollDisplayVoice applies them to the
 * display voice. Row numbers are resolved by name once, in rows(). Memory for costly modules is
 * provided when they are switched on, with a timer as a second chance.
 */
#include "QXVTessalyNodeVoiceHandler.h"

#include "constants/QXVParameterNames.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVRestWake.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Declared ahead because the constructor has to call rows(), while the tables are defined further
// down in the same unnamed namespace.
struct Rows;
const Rows& rows() noexcept;
} // namespace

QXVTessalyNode_VoiceHandler::QXVTessalyNode_VoiceHandler(QXVProcessorInterface* processor,
                                                         QXVTessalyNode* owner)
    : processorInterface(processor), node(owner), lookup(processor, "Synth node")
{
    // Space is reserved up front, so that rewriteMidi can fill these buffers during a block
    // without growing them for ordinary amounts of MIDI.
    blockMidi.ensureSize(64 * 1024);
    carryOverMidi.ensureSize(64 * 1024);

    midiManipulatorNode = lookup.nodeAs<QXVMidiManipulatorNode>(51, "QXVMidiManipulatorNode");
    glideNode = lookup.nodeAs<QXVMidiModGlidePitchNode>(46, "QXVMidiModGlidePitchNode");
    // Without the glide node the row is not looked up, and applyBendRange returns early for a null
    // node or a negative row.
    if (glideNode != nullptr)
        bendRangeRow = glideNode->getCachedState().indexOf(juce::Identifier("PitchBendRangeSemitone"));
    slideNode = lookup.nodeAs<QXVMidiModSlideModWheelNode>(47, "QXVMidiModSlideModWheelNode");

    // The row tables are built here, off the audio thread.
    rows();
    QXVTessalySynthVoice::prepareRenderTables();

    // The synthesiser is built on the instrument, so the instrument is made first. The handler
    // keeps its own pointer to it for zone changes and the overflow count.
    instrument = std::make_shared<QXVMPEInstrument>();
    synthesiser = std::make_shared<QXVMPESynthesiser>(*instrument);
    synthesiser->setVoiceStealingEnabled(true);
    synthesiser->setMinimumRenderingSubdivisionSize(1, false);

    // The lower zone gets 15 member channels with a bend range of 48 semitones per note and 2 on
    // the master channel; the upper zone has no members. applyBendRange later replaces the 2 and
    // keeps the 48.
    zoneLayout.clearAllZones();
    zoneLayout.setLowerZone(15, 48, 2);
    zoneLayout.setUpperZone(0, 48, 2);
    instrument->setZoneLayout(zoneLayout);

    // One transform serves both wavetable modules of each pool voice. The voices hold it by bare
    // pointer, so it has to stay alive as long as they do. The display voice is not given it,
    // because that voice is processed from pollDisplayVoice and not along with the pool.
    poolWarpTransform = std::make_unique<QXVFFT>(11);
    for (int i = 0; i < numPoolVoices; ++i)
    {
        auto voice = std::make_unique<QXVTessalySynthVoice>(processor, i, false);
        for (auto* module : {&voice->wavetable1Module, &voice->wavetable2Module})
            module->oscillator.wavetable.getSpectralWarp().shareTransform(poolWarpTransform.get());
        voice->setNodeLookup(&lookup);
        // The synthesiser takes ownership in the next step; voices keeps bare pointers, which must
        // be stored before the unique_ptr is moved from. They hold as long as the synthesiser
        // keeps its voices.
        voices[static_cast<size_t>(i)] = voice.get();
        synthesiser->addVoice(std::move(voice));
    }

    // The display voice takes every change at once, in the same block.
    displayVoice =
        std::make_unique<QXVTessalySynthVoice>(processor, QXVTessalySynthVoice::displayVoiceIndex, true);
    displayVoice->setNodeLookup(&lookup);
    for (auto* module : {&displayVoice->wavetable1Module, &displayVoice->wavetable2Module})
    {
        // A frame interval of 1 and no smoothing let a single processed sample bring the display
        // oscillator to its targets, and pollDisplayVoice renders just one per step.
        module->oscillator.setFrameUpdateInterval(1);
        module->oscillator.smoothingEnabled = false;
    }

    // Done after the pool is complete, because the whole array is copied into each voice. The
    // display voice gets nulls, so it finds no voices to take sound from.
    for (auto* voice : voices)
        voice->siblingVoices = voices;
    displayVoice->siblingVoices.fill(nullptr);

    // Playing voices and the display voice read separate copies of the scale, each with its own
    // marker of the last update seen. With one marker, whichever side looked first would hide the
    // change from the other.
    voiceScale.snapMode = 1;
    displayScale.snapMode = 1;
    refreshScale();
    if (midiManipulatorNode != nullptr)
        midiManipulatorNode->getPublishedScale().updateScale(displayScale, displayScaleSeen);
    for (auto* voice : voices)
        voice->setScale(&voiceScale);
    displayVoice->setScale(&displayScale);

    // Entry k belongs to node firstModulationSource + k and stays null when that node does not
    // exist. prepareToPlay searches this array for the envelope followers.
    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = lookup.node(QXVTessalySynthVoice::firstModulationSource + k);
        modulationSources[static_cast<size_t>(k)] = source;
        if (source != nullptr && source->voicedModsHandler != nullptr)
            source->voicedModsHandler->setVoiceCount(numVoiceSlots);
    }

    // The watch keeps a ValueTree of its own because JUCE attaches listeners to the ValueTree
    // object, not to the data it shares. The destructor removes the listener from the same object.
    moduleSwitchWatch.watched = node->nodeState;
    moduleSwitchWatch.watched.addListener(&moduleSwitchWatch);

    // Started last, since its callback goes through the voices and the instrument.
    upkeep.start();
}

void QXVTessalyNode_VoiceHandler::ModuleSwitchWatch::valueTreePropertyChanged(
    juce::ValueTree& tree, const juce::Identifier& property)
{
    // The tree's value, not the cached one: the cache's own listener may come after this one.
    static const juce::Identifier granularActive("GranularActive");
    static const juce::Identifier filter1Active("Filter1Active");
    static const juce::Identifier filter2Active("Filter2Active");
    static const juce::Identifier samplerWarpMode("SamplerWarpMode");
    // Switching something off, or setting the warp mode to 0, returns here: memory that was
    // provided stays, and turning the module on again finds it ready.
    if (!static_cast<bool>(tree.getProperty(property)))
        return;
    if (property == granularActive)
        handler.provideGrainPools();
    else if (property == samplerWarpMode)
        handler.provideSamplerFlex();
    else if (property == filter1Active || property == filter2Active)
        handler.commitFilterLines(property == filter1Active ? 1 : 2);
}

// The voice filters' comb lines are made when the voices are prepared; this commits them for one
// filter, 1 or 2, and any number other than 1 is taken as the second.
void QXVTessalyNode_VoiceHandler::commitFilterLines(int filter)
{
    forEachVoice(
        [filter](QXVTessalySynthVoice& voice)
        { (filter == 1 ? voice.filter1Module : voice.filter2Module).filter.combBank.commitLines(); });
}

void QXVTessalyNode_VoiceHandler::provideGrainPools()
{
    forEachVoice([](QXVTessalySynthVoice& voice) { voice.granularModule.oscillator.provideGrainPool(); });
}

// Pool voices are given their flex with false and take it up later in adoptPendingModuleMemory,
// which goes through the pool alone. The display voice has no such later step, so it is called
// with true.
void QXVTessalyNode_VoiceHandler::provideSamplerFlex()
{
    for (auto* voice : voices)
        voice->samplerModule.oscillator.provideFlex(false);
    displayVoice->samplerModule.oscillator.provideFlex(true);
}

// The taking-up half of provideSamplerFlex for the pool voices. It is noexcept and does no
// providing itself, and what it replaces is collected in provideMemoryForActiveModules.
void QXVTessalyNode_VoiceHandler::adoptPendingModuleMemory() noexcept
{
    for (auto* voice : voices)
        voice->samplerModule.oscillator.adoptPendingFlex();
}

// Called at prepare and by the timer, so it has to cost little when nothing changed. The display
// voice is asked on behalf of the whole set, since it is served together with the others or, for
// the flex, last of all. The final loop collects flex objects the pool voices have retired.
void QXVTessalyNode_VoiceHandler::provideMemoryForActiveModules()
{
    if (node->getStateBool(QXVSynthKeys::GranularActive) &&
        !displayVoice->granularModule.oscillator.hasGrainPool())
        provideGrainPools();
    if (node->getStateInt(QXVSynthKeys::SamplerWarpMode) != 0 &&
        !displayVoice->samplerModule.oscillator.isFlexProvided())
        provideSamplerFlex();
    for (auto* voice : voices)
        voice->samplerModule.oscillator.collectRetiredFlex();
}

void QXVTessalyNode_VoiceHandler::commitLinesOfActiveFilters()
{
    if (node->getStateBool(QXVSynthKeys::Filter1Active))
        commitFilterLines(1);
    if (node->getStateBool(QXVSynthKeys::Filter2Active))
        commitFilterLines(2);
}

QXVTessalyNode_VoiceHandler::~QXVTessalyNode_VoiceHandler()
{
    // The timer is stopped before anything else goes, because its callback reaches the voices and
    // the instrument; then the tree listener, which calls back into this handler, is removed.
    upkeep.stop();
    moduleSwitchWatch.watched.removeListener(&moduleSwitchWatch);
}

void QXVTessalyNode_VoiceHandler::refreshScale() noexcept
{
    if (midiManipulatorNode != nullptr)
        midiManipulatorNode->getPublishedScale().updateScale(voiceScale, voiceScaleSeen);
}

QXVTessalyNode_VoiceHandler::FlangerScale QXVTessalyNode_VoiceHandler::getFlangerScale() const noexcept
{
    FlangerScale result;
    if (midiManipulatorNode != nullptr)
    {
        // Root and type are unpacked from one loaded word, so they belong to the same scale. Two
        // separate loads could pair the root of one scale with the type of the next.
        const auto word = midiManipulatorNode->getPublishedSevenStepScale().load();
        result.root = QXVPublishedScale::rootOf(word);
        result.type = QXVPublishedScale::typeOf(word);
    }
    return result;
}

// Memory comes first, so that the voices' prepare finds the pools and flex of active modules in
// place; the comb lines come last, because that same prepare creates them.
void QXVTessalyNode_VoiceHandler::prepareToPlay(double sampleRate, int blockSize)
{
    provideMemoryForActiveModules();
    for (auto* voice : voices)
        voice->prepare(static_cast<float>(sampleRate), blockSize);
    // The interval grows with the sample rate but not below the 44100 Hz value: at 88200 Hz it is
    // twice the base, at 22050 Hz it stays at the base. The display is thus refreshed at about the
    // same pace in time at high rates.
    displayRefreshInterval =
        static_cast<int>(displayRefreshBaseInterval * juce::jmax(44100.0, sampleRate) / 44100.0);
    // Starting at a full interval makes the first block after a prepare publish at once.
    displayRefreshCounter = displayRefreshInterval;
    displayVoice->prepare(static_cast<float>(sampleRate), blockSize);

    // The followers are found once; later prepares keep them and their gains.
    if (followerNodes.empty())
        for (auto* source : modulationSources)
            if (auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(source))
            {
                followerNodes.push_back(follower);
                follower->voiceLevelGain.store(5.9999995f, std::memory_order_relaxed);
            }
    gatherKeyModHandlers();
    synthesiser->setCurrentPlaybackSampleRate(sampleRate);
    // The voice filters' comb lines, made at the voices' prepare, become resident only for a filter that is
    // on.
    commitLinesOfActiveFilters();
}

// Keeps bare pointers to the voiced-mods handlers of the graph's nodes, so that applyKeyModSetting
// can reach them without walking the graph. It runs at each prepare and starts the list over. At
// most maxKeyModHandlers fit; nodes beyond that are counted and logged and do not follow the
// setting.
void QXVTessalyNode_VoiceHandler::gatherKeyModHandlers()
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    int count = 0;
    int skipped = 0;
    for (auto* graphNode : graph->getAllNodes())
    {
        if (graphNode == nullptr || graphNode->voicedModsHandler == nullptr)
            continue;
        if (count == maxKeyModHandlers)
        {
            ++skipped;
            continue;
        }
        keyModHandlers[static_cast<size_t>(count++)] = graphNode->voicedModsHandler.get();
    }
    numKeyModHandlers = count;
    if (skipped > 0)
        processorInterface->log() << QXVLogLevel::WARN << "Synth node: " << skipped
                                  << " nodes left without the key-mod setting (at most " << maxKeyModHandlers
                                  << " are kept)";
}

void QXVTessalyNode_VoiceHandler::applyKeyModSetting(bool active) noexcept
{
    for (int i = 0; i < numKeyModHandlers; ++i)
        keyModHandlers[static_cast<size_t>(i)]->mpeKeyModsActive.store(active, std::memory_order_relaxed);
}

// Brings the number of sounding voices down to the limit, oldest notes first. With 6 active voices
// and a limit of 4, the two oldest are ended. It works on a copy of the note order, so noteOrder
// itself is not changed here.
void QXVTessalyNode_VoiceHandler::applyVoiceCount() noexcept
{
    auto order = noteOrder;
    int active = 0;
    for (const auto* voice : voices)
        active += voice->isActive() ? 1 : 0;
    const int limit = voiceLimitFor(node != nullptr ? node->getStateInt(QXVSynthKeys::MaxNumVoices) : 8);
    while (active > limit && !order.empty())
    {
        auto* oldest = order.front();
        // A note that has not started yet makes no sound and can be dropped at once; one that
        // sounds gets the steal fade, since cutting it off would click.
        if (oldest->noteStartPending)
            oldest->clearNote();
        else
            oldest->startStealFade();
        order.remove(oldest);
        // Counted down by hand, because a fading voice may still report itself active and the loop
        // would otherwise go on to end more voices than needed.
        --active;
    }
}

// Copies the block's MIDI and adds what mono play needs: when the newest key is released while an
// older one is held, the older one is struck again. Held keys are tracked in polyphonic play too,
// so a switch to one voice finds them known.
void QXVTessalyNode_VoiceHandler::rewriteMidi(juce::MidiBuffer& midi, int numSamples) noexcept
{
    blockMidi.clear();
    // Carried events are added first. JUCE places an event behind those already at the same
    // sample, so a note-off from the last block precedes new events at sample 0.
    for (const auto meta : carryOverMidi)
        if (meta.samplePosition >= 0)
            blockMidi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
    carryOverMidi.clear();

    const auto isNoteOff = [](const juce::uint8* d, int size)
    { return size >= 3 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && d[2] == 0)); };
    const auto isNoteOn = [](const juce::uint8* d, int size)
    { return size >= 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0; };

    // All releases of the block are gathered before the main pass. A key that is let go anywhere
    // in this block is then not struck again for the few samples it has left, as when a whole
    // chord is released at nearly the same time.
    releasedNotes.reset();
    for (const auto meta : midi)
        if (isNoteOff(meta.data, meta.numBytes))
            releasedNotes.set(static_cast<size_t>(meta.data[1] & 0x7f));

    const bool mono = node->getStateInt(QXVSynthKeys::MaxNumVoices) <= 1;
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        const int t = meta.samplePosition;
        if (isNoteOn(d, meta.numBytes))
            heldNotes.push({d[0], static_cast<juce::uint8>(d[1] & 0x7f), d[2]});
        else if (isNoteOff(d, meta.numBytes) && !heldNotes.empty())
        {
            const int note = d[1] & 0x7f;
            const int latest = heldNotes.back().note;
            heldNotes.removeNote(note);
            // With keys 60 and 64 held in mono, releasing 64 brings 60 back. Releasing 60 instead
            // just removes it from the list, because the newest key is the one that sounds.
            if (note == latest && !heldNotes.empty() && mono && !releasedNotes.test(heldNotes.back().note))
            {
                const auto& again = heldNotes.back();
                const juce::uint8 noteOn[] = {again.status, again.note, again.velocity};
                blockMidi.addEvent(noteOn, 3, t);
                // The old key's note-off goes one sample after the new note-on, so the two notes
                // overlap and the synth never sees a moment without a key. With 512 samples, a
                // release at 100 is moved to 101; one at 511 would land on 512 and is carried over
                // to sample 0 of the next block.
                if (t + 1 < numSamples)
                    blockMidi.addEvent(d, meta.numBytes, t + 1);
                else
                    carryOverMidi.addEvent(d, meta.numBytes, t + 1 - numSamples);
                continue;
            }
        }
        else if (meta.numBytes >= 3 && (d[0] & 0xf0) == 0xb0 && (d[1] == 120 || d[1] == 123))
        {
            // All sound or all notes off: no key is held any more.
            heldNotes.clear();
            // The carried note-off is dropped along with the held keys, as the controller already
            // ends its note. The controller message itself is still passed on below.
            carryOverMidi.clear();
        }
        blockMidi.addEvent(d, meta.numBytes, t);
    }
    midi.swapWith(blockMidi);
}

// Tells each prepared envelope follower whether it follows a voice source (source number below 11)
// and keeps the number in every voice. A follower is reset when a voice's stored source differs,
// so the old source's level does not linger in the new one.
void QXVTessalyNode_VoiceHandler::refreshFollowerSources() noexcept
{
    for (size_t slot = 0; slot < followerNodes.size(); ++slot)
    {
        auto* follower = followerNodes[slot];
        if (!follower->prepared.load(std::memory_order_relaxed))
            continue;
        const int source = follower->getSourceForSynth();
        follower->followsVoiceSource.store(source < 11, std::memory_order_relaxed);
        for (auto* voice : voices)
        {
            // The voice's slots follow its own follower list, which is the same graph order.
            if (slot >= voice->followerSources.size())
                continue;
            auto& stored = voice->followerSources[slot];
            if (stored != source)
            {
                stored = source;
                follower->reset();
            }
        }
    }
}

void QXVTessalyNode_VoiceHandler::applyBendRange() noexcept
{
    if (glideNode == nullptr || bendRangeRow < 0)
        return;
    const int range = juce::jlimit(0, 96, glideNode->getCachedState().getInt(bendRangeRow));
    // The lower zone's master range serves as the record of what was applied last, so the zones
    // are rebuilt only when the clamped range really changes. A setting of 120 becomes 96 and then
    // compares equal on the next call.
    if (range == zoneLayout.getLowerZone().masterPitchbendRange)
        return;
    zoneLayout.clearAllZones();
    zoneLayout.setLowerZone(15, 48, range);
    zoneLayout.setUpperZone(0, 48, range);
    instrument->setZoneLayout(zoneLayout);
}

// Reaches the pool voices only, and remembers the index as the one applied last.
void QXVTessalyNode_VoiceHandler::applyControlRate(int rateIndex) noexcept
{
    appliedControlRateIndex = rateIndex;
    for (auto* voice : voices)
        voice->applyControlRate(rateIndex);
}

void QXVTessalyNode_VoiceHandler::installWavetableFrames(
    int oscillator, const std::shared_ptr<const QXVRawWavetableFrames>& frames)
{
    forEachVoice(
        [&](QXVTessalySynthVoice& voice)
        {
            for (int n : {1, 2})
            {
                // Oscillator 0 means both wavetable modules; 1 or 2 means just that one. The
                // voices share the same frames through the pointer.
                if (oscillator != 0 && oscillator != n)
                    continue;
                (n == 1 ? voice.wavetable1Module : voice.wavetable2Module).oscillator.setFrames(frames);
            }
        });
}

void QXVTessalyNode_VoiceHandler::installGranularSample(const std::shared_ptr<QXVSampleBase>& sample)
{
    forEachVoice([&](QXVTessalySynthVoice& voice) { voice.granularModule.oscillator.setSample(sample); });
}

// Runs the work that should not happen while audio is rendered: providing memory and writing log
// lines. The counters it reads only grow, so each warning reports the difference since the last
// one and then moves the mark.
void QXVTessalyNode_VoiceHandler::timerCallback()
{
    // A module switched on by a path no listener saw still gets its memory.
    provideMemoryForActiveModules();

    const auto drops = heldNotes.getNumDropped();
    if (drops != reportedDrops && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Synth node: " << static_cast<juce::int64>(drops - reportedDrops)
                                  << " held keys forgotten (at most " << QXVHeldNotes::capacity
                                  << " are remembered for mono play)";
    reportedDrops = drops;

    const auto overflows = instrument->getNumOverflowReleases();
    // Returns early when there is nothing to report, so anything added below this line would run
    // only after a new overflow.
    if (overflows == reportedOverflows)
        return;
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Synth node: " << static_cast<juce::int64>(overflows - reportedOverflows)
                                  << " held notes released to make room for new ones (at most "
                                  << QXVMPEInstrument::maxNotes << " are held)";
    reportedOverflows = overflows;
}

//==============================================================================
namespace
{
namespace Keys = QXVSynthKeys;

// Joins prefix and name into a parameter name and looks up its row, so "Filter1" and "Cutoff" give
// the row of "Filter1Cutoff". The buffer holds 63 characters. An unknown name trips the assertion
// in a debug build, which happens as soon as the handler is constructed.
int synthRow(const char* prefix, const char* name) noexcept
{
    char full[64];
    std::snprintf(full, sizeof(full), "%s%s", prefix, name);
    const int row = QXVTessalyNode::rowNamed(full);
    jassert(row >= 0);
    return row;
}

// The parameter rows and state rows each source's records read.
struct SourceRows
{
    const char* prefix;
    int octave, semitone, pitch, fine, freeNote, ratio, scaleOffset;
    int tuningModeState;
};

struct WavetableRows
{
    // These come from parameters and can be modulated; the second group below comes from the state
    // tree and is read with getStateInt or getStateBool. The two kinds of number are not
    // interchangeable.
    int level, pan, position, timeWarp, spectralWarp, windowShape, modAmount, unisonCount, unisonDetune,
        unisonSpread, startPhase, phaseRandom;
    int timeWarpMode, spectralWarpMode, modType, interpolate, fundamental;
};

struct FilterRows
{
    int dryWet, cutoff, resonance, spread, morph;
    int mode;
};

struct GranularRows
{
    int level, pan, rate, rateRandom, size, sizeRandom, span, spanRandom, stereoOffset, stereoOffsetRandom,
        pitchRandom, fineTuneRandom, panRandom, levelRandom, windowShape, windowShapeRandom, windowSkew,
        windowSkewRandom, layers, position, spray, startPhase, endPhase, speed, modAmount, cutoff;
};

struct SamplerRows
{
    int level, pan, fadeIn, fadeOut, crossfade, startPhaseSpray, startPhase, endPhase, loopStartPhase, cutoff,
        modAmount, unisonCount, unisonDetune, unisonWidth, flexSpeed;
};

struct Rows
{
    // The order is fixed and pitchOffsetOf is called with these places: 0 and 1 the wavetables, 2
    // granular, 3 the smart sub, 4 the sampler.
    std::array<SourceRows, 5> sources;
    GranularRows granular;
    SamplerRows sampler;
    std::array<WavetableRows, 2> wavetables;
    std::array<FilterRows, 2> filters;
    int globalPitch, engineOutputGain;
    int smartOscGain, smartOscModAmount, smartOscStartPhase, smartOscDetuneModRate, smartOscPunchAmount,
        smartOscPunchDecay, smartOscDrive, smartOscWidth, smartOscDetuneAmount, smartOscSpectrum,
        smartOscNumPartials;
};

SourceRows sourceRows(const char* prefix, int tuningModeState) noexcept
{
    // The values are matched to SourceRows by position, so both lists have to change together; the
    // same holds for the other row builders.
    return {prefix,
            synthRow(prefix, "OctaveTune"),
            synthRow(prefix, "SemitoneTune"),
            synthRow(prefix, "Pitch"),
            synthRow(prefix, "FineTune"),
            synthRow(prefix, "FreeTuningNote"),
            synthRow(prefix, "RatioTuning"),
            synthRow(prefix, "ScaleTuningOffset"),
            tuningModeState};
}

WavetableRows wavetableRows(const char* prefix, int stateOffset) noexcept
{
    // For the second oscillator stateOffset is the distance between the twin settings, 9, and most
    // state rows are found by adding it. The mod type is chosen by name instead, as it does not
    // rely on that spacing.
    return {synthRow(prefix, "Level"),
            synthRow(prefix, "Pan"),
            synthRow(prefix, "Pos"),
            synthRow(prefix, "TimeWarp"),
            synthRow(prefix, "SpectralWarp"),
            synthRow(prefix, "WindowShape"),
            synthRow(prefix, "ModAmount"),
            synthRow(prefix, "UnisonCount"),
            synthRow(prefix, "UnisonDetune"),
            synthRow(prefix, "UnisonSpread"),
            synthRow(prefix, "StartPhase"),
            synthRow(prefix, "PhaseRandom"),
            Keys::Wavetable1TimeWarpMode + stateOffset,
            Keys::Wavetable1SpectralWarpMode + stateOffset,
            stateOffset == 0 ? Keys::Wavetable1ModType : Keys::Wavetable2ModType,
            Keys::Wavetable1InterpolateFrames + stateOffset,
            Keys::Wavetable1FundamentalActive + stateOffset};
}

FilterRows filterRows(const char* prefix, int modeState) noexcept
{
    return {synthRow(prefix, "DryWet"), synthRow(prefix, "Cutoff"), synthRow(prefix, "NormResonance"),
            synthRow(prefix, "Spread"), synthRow(prefix, "Morph"),  modeState};
}

const Rows& rows() noexcept
{
    static const Rows table = []
    {
        // Stops the build when a setting is put into one wavetable's group without its twin, since
        // the offset would then point at a different setting of the second oscillator.
        static_assert(Keys::Wavetable2Name - Keys::Wavetable1Name == 9, "the wavetables' settings are twins");
        constexpr int second = Keys::Wavetable2Name - Keys::Wavetable1Name;
        Rows r{};
        r.sources = {sourceRows("Wavetable1", Keys::Wavetable1TuningMode),
                     sourceRows("Wavetable2", Keys::Wavetable2TuningMode),
                     sourceRows("Granular", Keys::GranularTuningMode),
                     sourceRows("SmartOsc", Keys::SmartOscTuningMode),
                     sourceRows("Sampler", Keys::SamplerTuningMode)};
        r.wavetables = {wavetableRows("Wavetable1", 0), wavetableRows("Wavetable2", second)};
        r.filters = {filterRows("Filter1", Keys::Filter1Mode), filterRows("Filter2", Keys::Filter2Mode)};
        r.globalPitch = synthRow("", "GlobalPitch");
        r.engineOutputGain = synthRow("", "EngineOutputGain");
        r.smartOscGain = synthRow("SmartOsc", "Gain");
        r.smartOscModAmount = synthRow("SmartOsc", "ModAmount");
        r.smartOscStartPhase = synthRow("SmartOsc", "StartPhase");
        r.smartOscDetuneModRate = synthRow("SmartOsc", "DetuneModRate");
        r.smartOscPunchAmount = synthRow("SmartOsc", "PunchAmount");
        r.smartOscPunchDecay = synthRow("SmartOsc", "PunchDecay");
        r.smartOscDrive = synthRow("SmartOsc", "Drive");
        r.smartOscWidth = synthRow("SmartOsc", "Width");
        r.smartOscDetuneAmount = synthRow("SmartOsc", "DetuneAmount");
        r.smartOscSpectrum = synthRow("SmartOsc", "Spectrum");
        r.smartOscNumPartials = synthRow("SmartOsc", "NumPartials");
        const auto g = [](const char* name) { return synthRow("Granular", name); };
        // Order matters: each row lands in the field of GranularRows at the same place. Since all
        // of them are ints, two swapped names would compile and exchange two controls.
        r.granular = {g("Level"),         g("Pan"),
                      g("Rate"),          g("RateRandom"),
                      g("Size"),          g("SizeRandom"),
                      g("Span"),          g("SpanRandom"),
                      g("StereoOffset"),  g("StereoOffsetRandom"),
                      g("PitchRandom"),   g("FineTuneRandom"),
                      g("PanRandom"),     g("LevelRandom"),
                      g("WindowShape"),   g("WindowShapeRandom"),
                      g("WindowSkew"),    g("WindowSkewRandom"),
                      g("PerTickLayers"), g("Position"),
                      g("Spray"),         g("StartPhase"),
                      g("EndPhase"),      g("Speed"),
                      g("ModAmount"),     g("Cutoff")};
        const auto m = [](const char* name) { return synthRow("Sampler", name); };
        r.sampler = {
            m("Level"),           m("Pan"),         m("FadeIn"),       m("FadeOut"),        m("Crossfade"),
            m("StartPhaseSpray"), m("StartPhase"),  m("EndPhase"),     m("LoopStartPhase"), m("Cutoff"),
            m("ModAmount"),       m("UnisonCount"), m("UnisonDetune"), m("UnisonWidth"),    m("FlexSpeed")};
        return r;
    }();
    return table;
}

// A snapshot float as an integer of a range: halves away from zero, a value
// that is not finite the field's default.
int nearestIn(float value, int low, int high, int fallback) noexcept
{
    if (!std::isfinite(value))
        return fallback;
    // Clamped before the conversion, because casting a float outside int's range is undefined.
    // With a range of 1 to 16, 2.5 gives 3, 99 gives 16 and a NaN gives the fallback.
    return static_cast<int>(
        std::round(juce::jlimit(static_cast<float>(low), static_cast<float>(high), value)));
}

// A speed under its tempo-synced range: the step's factor (-1 for a step
// outside the table); under the first range the value itself.
float syncedSpeed(float value, bool synced) noexcept
{
    static constexpr float table[13] = {0.0f, 0.125f, 0.25f, 0.3333333f, 0.5f, 0.6666667f, 0.75f,
                                        1.0f, 1.5f,   2.0f,  3.0f,       4.0f, 0.0625f};
    if (!synced)
        return value;
    if (!std::isfinite(value))
        return -1.0f;
    // Step 7 is factor 1, step 9 is 2 and step 12 is 0.0625, so the table does not rise all the
    // way through. A value of 6.6 rounds to step 7, and 13 gives -1.
    const float step = std::round(value);
    return step >= 0.0f && step <= 12.0f ? table[static_cast<int>(step)] : -1.0f;
}

// Applies a module's settings by the captured-settings rule: a module that
// continues another voice's sound takes the captured record once, at the
// note's first tick (jump) or at the next tick while it sounds.
template <typename Module>
void applySettings(Module& module, const typename Module::Settings& fresh, bool jump) noexcept
{
    // The captured record is used while the module sounds or at a jump. The flag is cleared in
    // either case, so a capture is used at most once and the next tick returns to the fresh
    // settings.
    const bool useCapture = module.useCapturedSettings && (module.active || jump);
    module.setParameters(useCapture ? module.getCapturedSettings() : fresh, jump);
    module.useCapturedSettings = false;
}
} // namespace

// Returns semitones. With octave 1, pitch 0.5, global pitch 0, fine tune 25 cents and semitone 3,
// the result is 12 + 0.5 + 0 + 0.25 + 3 = 15.75. The semitone row counts only in tuning mode 0. A
// null values pointer reads the node's live parameter array; otherwise values must hold one entry
// for each row.
float QXVTessalyNode_VoiceHandler::pitchOffsetOf(int source, const float* values) const noexcept
{
    const auto& r = rows().sources[static_cast<size_t>(source)];
    const auto value = [this, values](int row)
    { return values != nullptr ? values[row] : node->getParameterValueArrayEntry(row); };
    float offset = 12.0f * static_cast<float>(nearestIn(value(r.octave), -4, 4, 0)) + value(r.pitch) +
                   value(rows().globalPitch) + value(r.fine) / 100.0f;
    if (node->getStateInt(r.tuningModeState) == 0)
        offset += static_cast<float>(nearestIn(value(r.semitone), -12, 12, 0));
    return offset;
}

QXVWavetableModuleSettings
QXVTessalyNode_VoiceHandler::makeWavetableSettings(int oscillator, const float* values) const noexcept
{
    const auto& r = rows().wavetables[static_cast<size_t>(oscillator - 1)];
    const auto value = [this, values](int row)
    { return values != nullptr ? values[row] : node->getParameterValueArrayEntry(row); };
    QXVWavetableModuleSettings s;
    s.level = value(r.level);
    s.constant = 1.0f;
    s.pan = value(r.pan);
    s.position = value(r.position);
    s.timeWarpMode = node->getStateInt(r.timeWarpMode);
    s.timeWarp = value(r.timeWarp);
    s.spectralWarpMode = node->getStateInt(r.spectralWarpMode);
    s.spectralWarp = value(r.spectralWarp);
    s.secondWarp = 0.0f;
    s.windowShape = value(r.windowShape);
    s.modType = node->getStateBool(r.modType) ? 1 : 0;
    // With FM switched off the amount is sent as 0 whatever the control says, here and in the
    // other sources' settings.
    s.modAmount = node->getStateBool(Keys::FMActive) ? value(r.modAmount) : 0.0f;
    // Truncated before the rounding helper sees it, so a modulated 3.9 gives 3 voices; the sampler
    // rounds the same value to 4. The result stays within 1 to 16.
    s.unisonCount = static_cast<std::uint64_t>(nearestIn(std::trunc(value(r.unisonCount)), 1, 16, 1));
    s.unisonDetune = value(r.unisonDetune);
    s.unisonSpread = value(r.unisonSpread);
    s.startPhase = value(r.startPhase);
    s.phaseRandom = value(r.phaseRandom);
    s.pitch = pitchOffsetOf(oscillator - 1, values);
    s.interpolateFrames = node->getStateBool(r.interpolate);
    s.fundamentalOn = node->getStateBool(r.fundamental);
    return s;
}

QXVDorrelFilterSettings QXVTessalyNode_VoiceHandler::makeFilterSettings(int filter, float keyNote,
                                                                        const float* values) const noexcept
{
    const auto& r = rows().filters[static_cast<size_t>(filter - 1)];
    const auto value = [this, values](int row)
    { return values != nullptr ? values[row] : node->getParameterValueArrayEntry(row); };
    QXVDorrelFilterSettings s;
    s.dryWet = value(r.dryWet);
    s.filterMode = node->getStateInt(r.mode);
    s.cutoff = value(r.cutoff);
    s.resonance = value(r.resonance);
    s.spread = value(r.spread);
    s.morph = value(r.morph);
    // Choosing the cutoff's alternative range is what turns key tracking on; the note passed in
    // then takes part in the cutoff.
    s.keyTrack = node->isAlternativeRangeSelected(r.cutoff);
    s.note = keyNote;
    return s;
}

void QXVTessalyNode_VoiceHandler::updateWavetableSettings(QXVTessalySynthVoice& voice, int oscillator,
                                                          bool jump) noexcept
{
    const int gate = oscillator == 1 ? Keys::Wavetable1Active : Keys::Wavetable2Active;
    // A module that is off costs nothing on ordinary ticks. At a jump it is written all the same,
    // so it holds this note's settings if it is switched on while the note sounds. The granular,
    // smart sub and sampler updates follow the same rule.
    if (!jump && !node->getStateBool(gate))
        return;
    auto& module = oscillator == 1 ? voice.wavetable1Module : voice.wavetable2Module;
    applySettings(module, makeWavetableSettings(oscillator), jump);
}

QXVGranularModuleSettings QXVTessalyNode_VoiceHandler::makeGranularSettings() const noexcept
{
    const auto& r = rows().granular;
    const auto value = [this](int row) { return node->getParameterValueArrayEntry(row); };
    // The rate has three ranges: index 1 makes it tempo-synced, index 2 makes it a note, and any
    // other leaves both flags off.
    const int rateRange = node->rangeIndexOf(r.rate);
    QXVGranularModuleSettings s;
    s.level = value(r.level);
    s.constant = 1.0f;
    s.pan = value(r.pan);
    s.pitchOffset = pitchOffsetOf(2);
    s.rate = value(r.rate);
    s.rateRandom = value(r.rateRandom);
    s.size = value(r.size);
    s.sizeRandom = value(r.sizeRandom);
    s.span = value(r.span);
    s.spanRandom = value(r.spanRandom);
    s.stereoOffset = value(r.stereoOffset);
    s.stereoOffsetRandom = value(r.stereoOffsetRandom);
    s.pitchRandom = value(r.pitchRandom);
    s.fineTuneRandom = value(r.fineTuneRandom);
    s.panRandom = value(r.panRandom);
    s.levelRandom = value(r.levelRandom);
    s.windowShape = value(r.windowShape);
    s.windowShapeRandom = value(r.windowShapeRandom);
    s.windowSkew = value(r.windowSkew);
    s.windowSkewRandom = value(r.windowSkewRandom);
    // The wide limits only keep the conversion to int in range; a value that is not finite becomes
    // one layer.
    s.layersPerTick = nearestIn(value(r.layers), -1000000, 1000000, 1);
    s.layerConstant = 0.25f;
    s.layerMode = node->getStateInt(Keys::GranularLayerMode) - 1;
    s.position = value(r.position);
    s.spray = value(r.spray);
    s.startPhase = value(r.startPhase);
    s.endPhase = value(r.endPhase);
    s.speed = syncedSpeed(value(r.speed), node->isAlternativeRangeSelected(r.speed));
    const int playback = node->getStateInt(Keys::GranularPlaybackMode);
    // Playback modes 1 and 4 are the two that do not run freely.
    s.freeRunning = playback != 1 && playback != 4;
    s.firstGrainRectangular = node->getStateBool(Keys::GranularFirstGrainRect);
    s.playbackMode = playback;
    s.grainDirectionMode = node->getStateInt(Keys::GranularGrainDirectionMode);
    s.rateAsNote = rateRange == 2;
    s.rateSynced = rateRange == 1;
    s.stereoOffsetSynced = node->isAlternativeRangeSelected(r.stereoOffset);
    s.bipolarSpan = node->getStateBool(Keys::GranularBipolarSpanActive);
    s.tempo = static_cast<double>(node->getScaledBpm());
    s.sampleRootNote = node->getStateInt(Keys::GranularSampleRootNote);
    s.sample = node->getContentHandler().granularSample;
    s.reverse = node->getStateBool(Keys::GranularReverse);
    s.granularGain = node->getStateFloat(Keys::GranularGain);
    s.modAmount = node->getStateBool(Keys::FMActive) ? value(r.modAmount) : 0.0f;
    s.modType = node->getStateBool(Keys::GranularModType) ? 1 : 0;
    s.filterCutoff = value(r.cutoff);
    s.filterMode = node->getStateInt(Keys::GranularFilterMode);
    return s;
}

QXVSamplerModuleSettings QXVTessalyNode_VoiceHandler::makeSamplerSettings(const float* values) const noexcept
{
    const auto& r = rows().sampler;
    const auto value = [this, values](int row)
    { return values != nullptr ? values[row] : node->getParameterValueArrayEntry(row); };
    QXVSamplerModuleSettings s;
    s.level = value(r.level);
    s.constant = 1.0f;
    s.pan = value(r.pan);
    // Semitones become a frequency ratio: an offset of 12 gives 2 and -12 gives 0.5.
    s.pitchRatio = std::exp2(pitchOffsetOf(4, values) / 12.0f);
    s.playbackMode = node->getStateInt(Keys::SamplerPlaybackMode);
    s.reverse = node->getStateBool(Keys::SamplerReverse);
    s.fadeIn = value(r.fadeIn);
    s.fadeOut = value(r.fadeOut);
    s.crossfade = value(r.crossfade);
    s.startPhaseSpray = value(r.startPhaseSpray);
    s.startPhase = value(r.startPhase);
    s.endPhase = value(r.endPhase);
    s.loopStartPhase = value(r.loopStartPhase);
    s.syncStandardAndLoopPhases = node->getStateBool(Keys::SamplerSyncStandardAndLoopPhases);
    s.sampleRootNote = node->getStateInt(Keys::SamplerSampleRootNote);
    // The audio side's sample is read on the audio thread only.
    if (values == nullptr)
        s.sample = node->getContentHandler().samplerSample;
    s.samplerGain = node->getStateFloat(Keys::SamplerGain);
    s.filterMode = node->getStateInt(Keys::SamplerFilterMode);
    s.filterCutoff = value(r.cutoff);
    s.warpMode = node->getStateInt(Keys::SamplerWarpMode);
    s.modAmount = node->getStateBool(Keys::FMActive) ? value(r.modAmount) : 0.0f;
    s.modType = node->getStateBool(Keys::SamplerModType) ? 1 : 0;
    s.unisonCount = static_cast<std::uint64_t>(nearestIn(value(r.unisonCount), 1, 16, 1));
    s.unisonDetune = value(r.unisonDetune);
    s.unisonWidth = value(r.unisonWidth);
    s.flexSourceBpm = node->getStateInt(Keys::SamplerFlexSourceBPM);
    const float speed = syncedSpeed(value(r.flexSpeed), node->isAlternativeRangeSelected(r.flexSpeed));
    // A source tempo of 0 (or below) stretches nothing.
    s.flexRatio =
        s.flexSourceBpm > 0 ? speed * node->getScaledBpm() / static_cast<float>(s.flexSourceBpm) : 1.0f;
    s.flexProcessingMode = node->getStateInt(Keys::SamplerFlexProcessingMode);
    return s;
}

void QXVTessalyNode_VoiceHandler::updateGranularSettings(QXVTessalySynthVoice& voice, bool jump) noexcept
{
    if (!jump && !node->getStateBool(Keys::GranularActive))
        return;
    applySettings(voice.granularModule, makeGranularSettings(), jump);
}

void QXVTessalyNode_VoiceHandler::updateSmartSubSettings(QXVTessalySynthVoice& voice, bool jump) noexcept
{
    if (!jump && !node->getStateBool(Keys::SmartSubActive))
        return;
    const auto& r = rows();
    const auto value = [this](int row) { return node->getParameterValueArrayEntry(row); };
    QXVSmartSubModuleSettings s;
    s.level = value(r.smartOscGain);
    s.modAmount = node->getStateBool(Keys::FMActive) ? value(r.smartOscModAmount) : 0.0f;
    s.startPhase = value(r.smartOscStartPhase);
    s.subGainDb = node->getStateFloat(Keys::SmartOscSubGainDB);
    s.detuneModRate = value(r.smartOscDetuneModRate);
    s.punchAmount = value(r.smartOscPunchAmount);
    s.punchDecay = value(r.smartOscPunchDecay);
    s.drive = value(r.smartOscDrive);
    s.width = value(r.smartOscWidth);
    s.detuneAmount = value(r.smartOscDetuneAmount);
    s.spectrum = value(r.smartOscSpectrum);
    s.subRangeWrapNote = node->getStateInt(Keys::SmartOscSubRangeWrapNote);
    s.partialsGainDb = node->getStateFloat(Keys::SmartOscPartialsGainDB);
    s.subRangeActive = node->getStateBool(Keys::SmartOscSubRangeActive);
    // Rounds to 1 to 8 partials, with 4 standing in for a value that is not finite.
    s.numPartials = nearestIn(value(r.smartOscNumPartials), 1, 8, 4);
    s.pitchOffset = pitchOffsetOf(3);
    s.modType = node->getStateBool(Keys::SmartOscModType) ? 1 : 0;
    s.spectrumMode = node->getStateInt(Keys::SmartOscSpectrumMode);
    s.driveType = node->getStateInt(Keys::SmartOscDriveType);
    s.configType = node->getStateInt(Keys::SmartOscConfigType);
    applySettings(voice.smartSubModule, s, jump);
}

void QXVTessalyNode_VoiceHandler::updateSamplerSettings(QXVTessalySynthVoice& voice, bool jump) noexcept
{
    if (!jump && !node->getStateBool(Keys::SamplerActive))
        return;
    applySettings(voice.samplerModule, makeSamplerSettings(), jump);
}

void QXVTessalyNode_VoiceHandler::updateFilterSettings(QXVTessalySynthVoice& voice, int filter,
                                                       bool jump) noexcept
{
    auto& module = filter == 1 ? voice.filter1Module : voice.filter2Module;
    // Unlike the sources, the filters have no test of their switch here, so their settings are
    // made at every call. The voice's note goes in for key tracking.
    applySettings(module, makeFilterSettings(filter, static_cast<float>(voice.noteNumber)), jump);
}

void QXVTessalyNode_VoiceHandler::updateGainAndSolo(QXVTessalySynthVoice& voice, bool jump) noexcept
{
    QXVGainModuleSettings gain;
    gain.gain = node->getParameterValueArrayEntry(rows().engineOutputGain);
    applySettings(voice.outputGainModule, gain, jump);

    static constexpr int soloRows[] = {Keys::Wavetable1SoloActive, Keys::Wavetable2SoloActive,
                                       Keys::GranularSoloActive, Keys::SmartOscSoloActive,
                                       Keys::SamplerSoloActive};
    bool anySolo = false;
    // One pass finds out whether any source is soloed, since that decides the gain of the other
    // four as well.
    for (int row : soloRows)
        anySolo = anySolo || node->getStateBool(row);
    QXVGain* const stages[] = {&voice.wavetable1Module.soloGain, &voice.wavetable2Module.soloGain,
                               &voice.granularModule.soloGain, &voice.smartSubModule.soloGain,
                               &voice.samplerModule.soloGain};
    for (size_t i = 0; i < 5; ++i)
    {
        auto& stage = *stages[i];
        // Without a solo everything is heard at 0 dB. With one, a source that is not soloed goes
        // to its stage's minimum; several soloed sources are heard together. Both arrays list the
        // sources in the same order, and the loop depends on it.
        const bool heard = !anySolo || node->getStateBool(soloRows[i]);
        stage.setGain(heard ? 0.0f : stage.minimumDecibels, jump);
    }
}

// Builds the settings the editor's pictures are drawn from, by the same methods the playing voices
// use. What would make a still picture move or spread out is made neutral: no FM amount, one
// unison voice, no detune, pan or start phase on the wavetables, and no punch on the sub.
QXVDisplayVoiceRecords QXVTessalyNode_VoiceHandler::makeDisplayRecords(const float* values,
                                                                       float keyNote) const noexcept
{
    QXVDisplayVoiceRecords records;
    for (int n : {1, 2})
    {
        const auto fresh = makeWavetableSettings(n, values);
        auto& s = records.wavetables[static_cast<size_t>(n - 1)];
        s.position = fresh.position;
        s.timeWarpMode = fresh.timeWarpMode;
        s.timeWarp = fresh.timeWarp;
        s.spectralWarpMode = fresh.spectralWarpMode;
        s.spectralWarp = fresh.spectralWarp;
        s.windowShape = fresh.windowShape;
        s.modType = fresh.modType;
        s.modAmount = 0.0f;
        s.unisonCount = 1;
        s.unisonDetune = s.unisonSpread = s.startPhase = s.phaseRandom = s.pitch = 0.0f;
        s.interpolateFrames = fresh.interpolateFrames;
        s.fundamentalOn = fresh.fundamentalOn;
        records.filters[static_cast<size_t>(n - 1)] = makeFilterSettings(n, keyNote, values);
    }
    const auto& r = rows();
    const auto value = [this, values](int row)
    { return values != nullptr ? values[row] : node->getParameterValueArrayEntry(row); };
    auto& sub = records.smartSub;
    sub.startPhase = value(r.smartOscStartPhase);
    sub.subGainDb = node->getStateFloat(Keys::SmartOscSubGainDB);
    sub.detuneModRate = value(r.smartOscDetuneModRate);
    sub.punchAmount = 0.0f;
    sub.punchDecay = 0.1f;
    sub.drive = value(r.smartOscDrive);
    sub.width = value(r.smartOscWidth);
    sub.detuneAmount = value(r.smartOscDetuneAmount);
    sub.spectrum = value(r.smartOscSpectrum);
    sub.subRangeWrapNote = 75;
    sub.partialsGainDb = node->getStateFloat(Keys::SmartOscPartialsGainDB);
    sub.subRangeActive = true;
    const float partials = value(r.smartOscNumPartials);
    sub.numPartials =
        std::isfinite(partials) ? static_cast<int>(std::nearbyint(juce::jlimit(1.0f, 8.0f, partials))) : 4;
    sub.spectrumMode = node->getStateInt(Keys::SmartOscSpectrumMode);
    sub.driveType = node->getStateInt(Keys::SmartOscDriveType);
    sub.configType = node->getStateInt(Keys::SmartOscConfigType);
    records.smartSubLevel = value(r.smartOscGain);
    const auto sampler = makeSamplerSettings(values);
    records.sampler = sampler;
    // Level, pan and gain are zeroed, so moving them does not alter the record the display voice
    // gets.
    records.sampler.level = records.sampler.pan = records.sampler.samplerGain = 0.0f;
    return records;
}

// Runs with the rendered blocks. With an interval of 1000 and blocks of 512 samples, the first
// call publishes and leaves the counter at 512, the second raises it to 1024, and the third
// publishes again, with samplesCounted at 1024.
void QXVTessalyNode_VoiceHandler::refreshDisplayVoice(int numSamples) noexcept
{
    // The records count what was rendered before this call (the counter's
    // start at a full interval after prepare is no time that passed).
    const std::int64_t counted = displaySamplesCounted;
    // Advanced on every call, also when nothing is published, so the difference between two
    // records is the true number of samples between them.
    displaySamplesCounted += std::max(numSamples, 0);
    if (displayRefreshCounter < displayRefreshInterval)
    {
        displayRefreshCounter += numSamples;
        return;
    }
    auto records = makeDisplayRecords(nullptr, lastNoteNumber.load(std::memory_order_relaxed));
    records.samplesCounted = counted;
    displayMailbox.publish(records);
    // A load and a store instead of an atomic increment, which is enough as long as this method is
    // the sole writer.
    displayRefreshes.store(displayRefreshes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    displayRefreshCounter = numSamples;
}

// The way to a picture when no record comes from the audio side: the rows' published values take
// the place of the live array. It returns false when nothing changed since the last build, so a
// resting synth is not redrawn at each poll.
bool QXVTessalyNode_VoiceHandler::buildDisplayRecordsFromPublished(QXVDisplayVoiceRecords& records)
{
    auto* parameters = node->parameterHandler.get();
    if (parameters == nullptr)
        return false;
    const int numRows = parameters->getNumRows();
    displayRowValues.resize(static_cast<size_t>(numRows));
    for (int row = 0; row < numRows; ++row)
        displayRowValues[static_cast<size_t>(row)] = node->publishedRowValue(row);
    // Settings written since (which wake a resting node) count as a change too.
    const auto wakes = QXVRestWake::count().load(std::memory_order_acquire);
    const float keyNote = lastNoteNumber.load(std::memory_order_relaxed);
    // A setting in the state tree does not show in the row values, so the wake count stands in for
    // it. The key note is compared too, because key tracking moves the filters.
    if (builtRecordsValid && wakes == builtWakeCount && keyNote == builtKeyNote &&
        displayRowValues == builtRowValues)
        return false;
    builtRowValues = displayRowValues;
    builtWakeCount = wakes;
    builtKeyNote = keyNote;
    builtRecordsValid = true;
    records = makeDisplayRecords(displayRowValues.data(), keyNote);
    return true;
}

// Takes the newest records, applies them to the display voice and renders one sample to bring its
// tables up to date. True means there is something new to draw; false leaves the display voice as
// it was.
bool QXVTessalyNode_VoiceHandler::pollDisplayVoice() noexcept
{
    QXVDisplayVoiceRecords records;
    int elapsed = 0;
    if (displayMailbox.take(records))
    {
        // Records from the audio side replace what was built from published values, so the next
        // build must not be skipped as unchanged.
        builtRecordsValid = false;
        // These are the samples rendered between the two records, clamped so that a long pause
        // between polls does not become a huge step and a count that went back becomes 0. Records
        // built from published values leave it at 0, so the sub's detune stands still while the
        // synth rests.
        const auto since = records.samplesCounted - displaySamplesApplied;
        elapsed = static_cast<int>(juce::jlimit(std::int64_t{0}, maxDisplayStepSamples, since));
        displaySamplesApplied = records.samplesCounted;
    }
    else if (node->getFollowedFilterVoice() >= 0 || !buildDisplayRecordsFromPublished(records))
    {
        return false;
    }
    if (midiManipulatorNode != nullptr)
        midiManipulatorNode->getPublishedScale().updateScale(displayScale, displayScaleSeen);
    auto& voice = *displayVoice;
    for (int n : {1, 2})
    {
        auto& oscillator = (n == 1 ? voice.wavetable1Module : voice.wavetable2Module).oscillator;
        // Written only when it differs, so an unchanged frequency is not set again at each poll.
        if (!(oscillator.getBaseFrequency() == 10.0f))
            oscillator.setBaseFrequency(10.0f);
        oscillator.setTargets(records.wavetables[static_cast<size_t>(n - 1)], true);
        float left = 0.0f, right = 0.0f;
        // The two output values are dropped; the call is made for the working table it leaves
        // behind, which copyDisplayTable hands to the editor.
        oscillator.processSample(left, right);
    }
    applySettings(voice.filter1Module, records.filters[0], true);
    applySettings(voice.filter2Module, records.filters[1], true);
    // The records hold the sub oscillator's own settings and its level separately, so they go
    // straight to the oscillator and the gain without applySettings.
    voice.smartSubModule.oscillator.setParameters(records.smartSub, true);
    voice.smartSubModule.level.setGain(records.smartSubLevel, true);
    {
        // The sub's partial frequencies and gains are set by a rendered
        // sample: one sample at A4 (folded into the display's range), its
        // detune source moved on by the samples elapsed since the last step.
        auto& sub = voice.smartSubModule.oscillator;
        constexpr int displayNote = 69;
        constexpr float displayFrequency = 440.0f;
        if (sub.noteNumber != displayNote || !(sub.noteFrequency == displayFrequency))
        {
            sub.noteNumber = displayNote;
            sub.noteFrequency = displayFrequency;
            sub.changed = true;
        }
        float left = 0.0f, right = 0.0f;
        sub.renderSample(left, right, elapsed);
    }
    // The content handler hands samples over on this thread; its message-side
    // copy is read here, never the audio side's.
    QXVSamplerModuleSettings sampler;
    // Only the plain part travels in the records. The sample pointer is set separately below, so
    // no sample reference passes through the mailbox.
    static_cast<QXVSamplerPlainSettings&>(sampler) = records.sampler;
    sampler.sample = node->getContentHandler().getHandedOverSamplerSample();
    applySettings(voice.samplerModule, sampler, true);
    return true;
}

// Copies the table left by the last pollDisplayVoice step; a number other than 2 gives the first
// oscillator. The destination must have room for a whole working table, as no size is passed.
void QXVTessalyNode_VoiceHandler::copyDisplayTable(int oscillator, float* destination) const noexcept
{
    const auto& module = oscillator == 2 ? displayVoice->wavetable2Module : displayVoice->wavetable1Module;
    module.oscillator.wavetable.copyWorkingTable(destination);
}
