// A restore of another state: read back and heard, it is the state that was
// saved, whether its graph is the one playing (applied in place: no rebuild,
// no reset, no fade, notes sounding on) or another (the safe path, which
// rebuilds the graph and ends the notes that sounded).

#include "core/QXVStateBlob.h"
#include "managers/content/ContentTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AudioMeasure.h"
#include "support/HostRender.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

QXVSynthClickableEnvelopeNode* firstDrawnCurve(TessalyAudioProcessor& processor)
{
    for (auto* node : processor.getGraph()->getAllNodes())
        if (auto* curve = dynamic_cast<QXVSynthClickableEnvelopeNode*>(node))
            return curve;
    return nullptr;
}

// The state as read back, without the record of the preset it came from.
std::unique_ptr<juce::XmlElement> appStateOf(const juce::MemoryBlock& blob)
{
    auto xml = QXVStateBlob::toXml(blob);
    if (xml == nullptr)
        return nullptr;
    auto* app = xml->getChildByName("App_State");
    return app != nullptr ? std::make_unique<juce::XmlElement>(*app) : nullptr;
}

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    for (const int note : {48, 55, 60, 64, 67})
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
    return midi;
}

// The left output of `blocks` blocks with `midi` in the first.
std::vector<float> play(HostSimulator& host, const juce::MidiBuffer& midi, int blocks)
{
    return playLeft(host, midi, blocks, block);
}

// How far one render is from another: the level of their difference against the reference's, in dB.
double differenceDb(const std::vector<float>& signal, const std::vector<float>& reference)
{
    std::vector<float> difference(std::min(signal.size(), reference.size()));
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = signal[i] - reference[i];
    const double level = measure::rms(reference, 0, reference.size());
    return 20.0 * std::log10(std::max(measure::rms(difference, 0, difference.size()), 1.0e-9) /
                             std::max(level, 1.0e-9));
}

struct RebuildCounter final : QXVAudioGraphManagerInterface::GraphListener
{
    void graphRebuilt() override { ++count; }
    std::atomic<int> count{0};
};

// Osc A starts every note at the same phase: two renders compare sample by sample.
void makeRepeatable(juce::AudioProcessor& processor)
{
    parameterNamed(processor, "Osc A Random Phase")->setValue(0.0f);
}

void putEffectInSlot(TessalyAudioProcessor& processor, int slot, int position)
{
    auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot);
    group->setActiveSlot(position);
    group->setBypassed(false);
}

struct Case
{
    const char* what;
    std::function<void(TessalyAudioProcessor&, const juce::File& folder)> edit;
    bool sameGraph;
    bool audible;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"values only",
         [](TessalyAudioProcessor& p, const juce::File&)
         {
             auto* octave = parameterNamed(p, "Osc A Octave");
             octave->setValue(octave->getValue() + 1.0f / 8.0f);
             auto* attack = parameterNamed(p, "Amp Env Attack");
             attack->setValue(attack->getValue() + 0.05f);
         },
         true, true},
        {"properties only",
         [](TessalyAudioProcessor& p, const juce::File&)
         { p.getGraph()->getNodeStateTree(52).setProperty("MaxNumVoices", 1, nullptr); },
         true, true},
        {"a drawn curve",
         [](TessalyAudioProcessor& p, const juce::File&)
         {
             auto& curve = firstDrawnCurve(p)->getCurve();
             auto points = curve.getPoints();
             points.getReference(1).endY = 0.25f;
             curve.setPoints(points);
         },
         true, false},
        {"content",
         [](TessalyAudioProcessor& p, const juce::File& folder)
         {
             // A user wavetable of pure sines (its file and record are the process's).
             const std::string uuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
             const auto file = folder.getChildFile("User").getChildFile("Sines.rz_table");
             juce::AudioBuffer<float> audio(1, 2 * 2048);
             for (int i = 0; i < audio.getNumSamples(); ++i)
                 audio.setSample(
                     0, i,
                     static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * i / 2048.0)));
             ASSERT_TRUE(writeBytes(file, wavBytes(audio, 44100.0), true));
             const auto record = wavetableRecord(uuid, "Sines", false, file.getFullPathName().toStdString());
             ASSERT_TRUE(p.getDatabaseManager()->getRecords()->upsertRecord(record).value_or(false));
             auto& synth = dynamic_cast<QXVTessalyNode&>(*p.getGraph()->getNode(52));
             ASSERT_TRUE(synth.getContentHandler().setDBWavetable(record, 1, true));
         },
         false, true},
        {"a slot effect", [](TessalyAudioProcessor& p, const juce::File&) { putEffectInSlot(p, 0, 5); },
         false, true},
        {"a connection",
         [](TessalyAudioProcessor& p, const juce::File&)
         {
             auto& modulation = *p.getModulationManager();
             const int level = parameterNamed(p, "Osc A Level")->getParameterIndex();
             modulation.addModulation(level, 1, true);
             modulation.setModAmount(level, 1, -1.0f);
         },
         false, false},
    };
    return table;
}

class SameGraphRestore : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST_F(SameGraphRestore, EveryKindOfChangeReadsBackAndPlaysAsSaved)
{
    // The state every case starts from, as heard.
    juce::MemoryBlock base;
    std::vector<float> heardBase;
    {
        TessalyAudioProcessor fresh;
        makeRepeatable(fresh);
        base = stateOf(fresh);
        HostSimulator host(fresh, rate, block);
        host.prepare();
        heardBase = play(host, chord(), 24);
    }
    ASSERT_GT(measure::rms(heardBase, 0, heardBase.size()), 1.0e-3);

    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.what);
        // The edited state, and how the processor it was made on plays it.
        juce::MemoryBlock edited;
        std::vector<float> heardEdited;
        {
            TessalyAudioProcessor source;
            restore(source, base);
            c.edit(source, folders.root());
            edited = stateOf(source);
            HostSimulator host(source, rate, block);
            host.prepare();
            heardEdited = play(host, chord(), 24);
        }
        if (c.audible)
            EXPECT_GT(differenceDb(heardEdited, heardBase), -20.0) << "the change is heard";

        TessalyAudioProcessor processor;
        HostSimulator host(processor, rate, block);
        host.prepare();
        restore(processor, base);
        play(host, {}, 4);
        runMessageLoopFor(20);
        RebuildCounter rebuilds;
        processor.getGraph()->addGraphListener(&rebuilds);
        restore(processor, edited);
        runMessageLoopFor(20);
        processor.getGraph()->removeGraphListener(&rebuilds);
        if (c.sameGraph)
            EXPECT_EQ(rebuilds.count.load(), 0) << "applied in place";
        else
            EXPECT_GT(rebuilds.count.load(), 0) << "the graph was rebuilt";

        // Read back: what was saved.
        const auto saved = appStateOf(edited);
        const auto readBack = appStateOf(stateOf(processor));
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(readBack, nullptr);
        EXPECT_TRUE(readBack->isEquivalentTo(saved.get(), true));

        // Heard: as the processor it was saved on played it.
        const auto heard = play(host, chord(), 24);
        EXPECT_LT(differenceDb(heard, heardEdited), -30.0);
        for (size_t begin = 0; begin + 2048 <= heard.size(); begin += 2048)
            EXPECT_LT(std::abs(decibelsBetween(measure::rms(heard, begin, begin + 2048),
                                               measure::rms(heardEdited, begin, begin + 2048))),
                      0.5)
                << "at " << begin;
    }
}

// A state of the same graph changes what it changes while notes sound on; a
// state of another graph ends them (the reset of the safe path).
TEST_F(SameGraphRestore, InPlaceKeepsNotesSoundingAndAGraphChangeEndsThem)
{
    TessalyAudioProcessor processor;
    makeRepeatable(processor);
    const auto base = stateOf(processor);
    parameterNamed(processor, "Amp Env Release")->setValue(0.9f);
    const auto sameGraph = stateOf(processor);
    putEffectInSlot(processor, 0, 5);
    const auto otherGraph = stateOf(processor);
    restore(processor, base);

    // The same chord on an instance that is not restored: the level the next
    // block has when nothing happens (a chord's block levels beat, so the
    // block before is no reference).
    std::vector<float> unrestored;
    {
        TessalyAudioProcessor reference;
        restore(reference, base);
        HostSimulator referenceHost(reference, rate, block);
        referenceHost.prepare();
        unrestored = play(referenceHost, chord(), 18);
    }

    HostSimulator host(processor, rate, block);
    host.prepare();
    const auto before = play(host, chord(), 16);
    const double held = measure::rms(before, before.size() - block, before.size());
    ASSERT_GT(held, 1.0e-3);

    // In place: the next block goes on at the level it has unrestored (no fade, no reset).
    const auto* synth = processor.getGraph()->getNode(52);
    restore(processor, sameGraph);
    EXPECT_FALSE(synth->stateLoading.load());
    const auto after = play(host, {}, 2);
    const size_t next = static_cast<size_t>(16 * block);
    EXPECT_LT(std::abs(decibelsBetween(measure::rms(after, 0, block),
                                       measure::rms(unrestored, next, next + block))),
              1.0);
    EXPECT_GT(parameterNamed(processor, "Amp Env Release")->getValue(), 0.85f);

    // Another graph: the notes that sounded end.
    restore(processor, otherGraph);
    const auto ended = play(host, {}, 8);
    EXPECT_LT(measure::rms(ended, ended.size() - block, ended.size()), held * 0.1);
    EXPECT_TRUE(appStateOf(stateOf(processor))->isEquivalentTo(appStateOf(otherGraph).get(), true));
}

namespace
{
struct ValueChanges final : QXVParameter::Listener
{
    void parameterValueChanged(const juce::String&) override { ++count; }
    int count = 0;
};

// Every parameter's value, plain value and mapping, as a processor holds them.
struct ParameterValues
{
    std::vector<float> values, plain;
    std::vector<int> ranges;
};

ParameterValues valuesOf(juce::AudioProcessor& processor)
{
    ParameterValues held;
    for (auto* parameter : processor.getParameters())
    {
        const auto& own = dynamic_cast<QXVParameter&>(*parameter);
        held.values.push_back(own.getValue());
        held.plain.push_back(own.getPlainValue());
        held.ranges.push_back(own.getActiveRangeIndex());
    }
    return held;
}
} // namespace

// A restore reads again only what differs from the last one read; what the
// host set in between, or a mapping it switched, is set back all the same (the
// parameter's listeners hear it), as a fresh instance restoring the state has it.
TEST_F(SameGraphRestore, WhatTheHostSetBetweenRestoresIsSetBack)
{
    TessalyAudioProcessor processor;
    auto& attack = dynamic_cast<QXVParameter&>(*parameterNamed(processor, "Amp Env Attack"));
    ASSERT_GT(attack.getRanges().size(), 1);
    const auto first = stateOf(processor);
    auto* octave = parameterNamed(processor, "Osc A Octave");
    octave->setValue(octave->getValue() + 1.0f / 8.0f);
    const auto second = stateOf(processor);
    const auto freshly = [](const juce::MemoryBlock& state)
    {
        TessalyAudioProcessor fresh;
        restore(fresh, state);
        return valuesOf(fresh);
    };
    const auto heldFirst = freshly(first), heldSecond = freshly(second);

    const struct
    {
        const char* what;
        std::function<void()> between;
        const juce::MemoryBlock& state;
        const ParameterValues& expected;
        bool attackHeard;
    } steps[] = {
        {"the first state", [] {}, first, heldFirst, false},
        {"the second state", [] {}, second, heldSecond, false},
        {"the first after the host moved a value", [&] { attack.setValue(0.9f); }, first, heldFirst, true},
        {"the second after the host moved a value both states hold", [&] { attack.setValue(0.1f); }, second,
         heldSecond, true},
        {"the first after a mapping switch",
         [&]
         {
             processor.getGraph()
                 ->getNodeStateTree(attack.getModuleNumber())
                 .setProperty(attack.getMappingStateId(), 1, nullptr);
             ASSERT_EQ(attack.getActiveRangeIndex(), 1);
         },
         first, heldFirst, true},
        {"the second after a value set to what it holds", [&] { attack.setValue(attack.getValue()); }, second,
         heldSecond, false},
        {"the first after every value moved",
         [&]
         {
             for (auto* parameter : processor.getParameters())
                 parameter->setValue(1.0f - parameter->getValue());
         },
         first, heldFirst, true},
    };
    ValueChanges heard;
    attack.addListener(&heard);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.between();
        heard.count = 0;
        restore(processor, step.state);
        const auto held = valuesOf(processor);
        EXPECT_EQ(held.values, step.expected.values);
        EXPECT_EQ(held.plain, step.expected.plain);
        EXPECT_EQ(held.ranges, step.expected.ranges);
        if (step.attackHeard)
            EXPECT_GT(heard.count, 0) << "the attack's listeners hear it set back";
    }
    attack.removeListener(&heard);
}

// A state of the same graph whose synth settings differ keeps the content
// that plays only when it is the content the state names: content installed
// since without the state, or a load of it that failed, is loaded again by
// the next restore and heard.
TEST_F(SameGraphRestore, AnInPlaceRestoreLoadsItsContentAgainWhenOtherContentPlays)
{
    // A user wavetable of pure sines (its file and record are the process's).
    const std::string uuid = "1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";
    const auto file = folders.root().getChildFile("User").getChildFile("Sines2.rz_table");
    juce::AudioBuffer<float> audio(1, 2 * 2048);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(
            0, i, static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * i / 2048.0)));
    const auto bytes = wavBytes(audio, 44100.0);
    ASSERT_TRUE(writeBytes(file, bytes, true));
    const auto record = wavetableRecord(uuid, "Sines", false, file.getFullPathName().toStdString());

    juce::MemoryBlock first, second;
    std::vector<float> heardFirst;
    {
        TessalyAudioProcessor source;
        makeRepeatable(source);
        ASSERT_TRUE(source.getDatabaseManager()->getRecords()->upsertRecord(record).value_or(false));
        auto& synth = dynamic_cast<QXVTessalyNode&>(*source.getGraph()->getNode(52));
        ASSERT_TRUE(synth.getContentHandler().setDBWavetable(record, 1, true));
        first = stateOf(source);
        // A setting of the synth itself: the second state loads the synth's state in place.
        source.getGraph()->getNodeStateTree(52).setProperty("MaxNumVoices", 4, nullptr);
        second = stateOf(source);
        restore(source, first);
        HostSimulator host(source, rate, block);
        host.prepare();
        heardFirst = play(host, chord(), 24);
    }

    const struct
    {
        const char* what;
        // Run after the first state is restored, before the second: what plays then is not what it names.
        std::function<void(TessalyAudioProcessor&)> between;
    } cases[] = {
        {"another wavetable installed without the state",
         [](TessalyAudioProcessor& p)
         {
             auto& synth = dynamic_cast<QXVTessalyNode&>(*p.getGraph()->getNode(52));
             synth.getContentHandler().setWavetableByUuid(1, false);
         }},
        {"the first load failed", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TessalyAudioProcessor processor;
        auto& content = dynamic_cast<QXVTessalyNode&>(*processor.getGraph()->getNode(52)).getContentHandler();
        if (!c.between)
            ASSERT_TRUE(file.deleteFile());
        restore(processor, first);
        runMessageLoopFor(20);
        if (c.between)
        {
            ASSERT_EQ(content.getRecords().wavetable1.uuid, uuid);
            c.between(processor);
        }
        else
            ASSERT_TRUE(writeBytes(file, bytes, true));
        ASSERT_NE(content.getRecords().wavetable1.uuid, uuid);

        RebuildCounter rebuilds;
        processor.getGraph()->addGraphListener(&rebuilds);
        restore(processor, second);
        restore(processor, first);
        runMessageLoopFor(20);
        processor.getGraph()->removeGraphListener(&rebuilds);
        EXPECT_EQ(rebuilds.count.load(), 0) << "applied in place";
        EXPECT_EQ(content.getRecords().wavetable1.uuid, uuid);

        HostSimulator host(processor, rate, block);
        host.prepare();
        EXPECT_LT(differenceDb(play(host, chord(), 24), heardFirst), -30.0);
    }
}

// Every restore (the same bytes again, another state, a state of another
// graph) tells the host once that the values may all have changed, as a
// program change: a host that reads values lazily reads them again, and no
// wrapper is made to read every parameter's name, unit and steps again, which
// a state never changes.
TEST_F(SameGraphRestore, EveryRestoreTellsTheHostTheValuesChangedWithoutAskingForParameterInfo)
{
    struct Notices final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
            infoChanges += details.parameterInfoChanged ? 1 : 0;
        }
        int programChanges = 0, infoChanges = 0;
    };

    TessalyAudioProcessor processor;
    const auto base = stateOf(processor);
    TessalyAudioProcessor other;
    parameterNamed(other, "Amp Env Attack")->setValue(0.4f);
    const auto otherValues = stateOf(other);
    putEffectInSlot(other, 0, 5);
    const auto otherGraph = stateOf(other);

    Notices notices;
    processor.addListener(&notices);
    for (const auto* blob : {&base, &base, &otherValues, &otherGraph, &base})
    {
        const int before = notices.programChanges;
        restore(processor, *blob);
        EXPECT_EQ(notices.programChanges, before + 1);
    }
    EXPECT_EQ(notices.infoChanges, 0);
    processor.removeListener(&notices);
}
