/*
 * Drives a QXVParameter the way a host, an audio callback and listeners would: positions from 0 to
 * 1 go in through setValue, quantities in the mapping's unit through setPlainValue, and the
 * results are read back as values, texts, smoothed values and callbacks. Most tests build their
 * own mappings, so the expected numbers follow from the ranges written in the test. Switching the
 * mapping either keeps the position or converts the quantity, and conversion needs one earlier
 * switch that records which mapping the value belongs to. Changes made on another thread reach the
 * listeners only once the message loop runs.
 */
#include "ParameterTestSupport.h"

#include "managers/modulation/QXVParameter.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using tessaly::test::definitionWith;
using tessaly::test::mappingOf;
using K = QXVConverterKind;

namespace
{
// The tests declare this after the parameter, so it is destroyed first; each test therefore
// removes it from the parameter before returning.
struct RecordingListener : QXVParameter::Listener
{
    void parameterValueChanged(const juce::String& id) override
    {
        ++valueChanges;
        lastId = id;
        // Latches: one callback off the message thread leaves the flag false, whatever thread
        // later callbacks arrive on.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void parameterMappingChanged(const juce::String&) override { ++mappingChanges; }
    void modulatorConnectionChanged(const juce::String&, int modulator) override
    {
        lastModulator = modulator;
    }
    void parameterLockStateChanged(const juce::String&) override { ++lockChanges; }

    int valueChanges = 0, mappingChanges = 0, lockChanges = 0, lastModulator = -1;
    bool onMessageThread = true;
    juce::String lastId;
};

class HostParameter : public ::testing::Test
{
protected:
    // A parameter at index 4 (the amp envelope's attack) with these mappings.
    std::unique_ptr<QXVParameter> make(std::initializer_list<QXVParameterRange> mappings,
                                       int defaultMapping = 0)
    {
        // The parameter receives a pointer to the fixture's processor, which outlives the
        // parameters the test bodies hold. The index goes both to the constructor and into the
        // definition, and the two must agree.
        return std::make_unique<QXVParameter>(&processor, 4, definitionWith(mappings, 4, defaultMapping));
    }

    tessaly::test::FakeProcessorInterface processor; // reports 120 BPM
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(HostParameter, StartsAtTheDefaultOfItsDefaultMapping)
{
    // The second mapping is the default one, so -6 dB in -60..12 gives (-6 + 60) / 72 = 0.75; the
    // Percent default of 0.25 must not show through.
    auto p = make({mappingOf(K::Percent, 0, 1, 0, 0.25f), mappingOf(K::Decibel, -60, 12, 0, -6)}, 1);
    EXPECT_EQ(p->getActiveRangeIndex(), 1);
    EXPECT_FLOAT_EQ(p->getPlainValue(), -6.0f);
    EXPECT_FLOAT_EQ(p->getValue(), 54.0f / 72.0f);
    EXPECT_FLOAT_EQ(p->getDefaultValue(), 54.0f / 72.0f);
    EXPECT_TRUE(p->isValueDirty());
    // Advancing by 0 reads the smoother where it stands, which shows that it starts at the default
    // and does not ramp up to it.
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(0), -6.0f);
    EXPECT_EQ(p->getParameterID(), "QXVADSRNode_Amp_Adsr_Attack");
    EXPECT_EQ(p->getVersionHint(), 1);
}

TEST_F(HostParameter, NumberOfSteps)
{
    // Steps count both ends: 10 / 1 + 1 = 11. An interval of 0 means continuous, reported as
    // JUCE's default step count.
    EXPECT_EQ(make({mappingOf(K::Generic, 0, 10, 1)})->getNumSteps(), 11);
    EXPECT_EQ(make({mappingOf(K::Generic, 0, 10, 0)})->getNumSteps(), 2147483647);
}

TEST_F(HostParameter, SetValueIgnoresNoNumberAndLimits)
{
    auto p = make({mappingOf(K::Percent, 0, 1)});
    p->setValue(0.4f);
    // Values that are not finite are dropped and leave 0.4 in place, whereas finite values outside
    // 0..1 are limited to the nearer end.
    for (float bad : {notANumber, infinity, -infinity})
    {
        p->setValue(bad);
        EXPECT_FLOAT_EQ(p->getValue(), 0.4f) << bad;
    }
    p->setValue(1.5f);
    EXPECT_EQ(p->getValue(), 1.0f);
    p->setValue(-2.0f);
    EXPECT_EQ(p->getValue(), 0.0f);
    p->setPlainValue(notANumber);
    EXPECT_EQ(p->getValue(), 0.0f);
}

TEST_F(HostParameter, HostTextUsesPlainAccidentals)
{
    auto p = make({mappingOf(K::NoteNameToMidiNote, 0, 127, 1, 60)});
    // Note 60 is C3 in this naming, so 61 is C#3. Output for the host has a plain # sign, but
    // typed text may also use the flat sign: D♭3 is the same note 61.
    EXPECT_EQ(p->getText(61.0f / 127.0f, 3), "C#3");
    EXPECT_FLOAT_EQ(p->getValueForText("C#3"), 61.0f / 127.0f);
    EXPECT_FLOAT_EQ(p->getValueForText(juce::String::fromUTF8(u8"D♭3")), 61.0f / 127.0f);
}

TEST_F(HostParameter, TextsWithoutAFiniteNumberChangeNothing)
{
    auto p = make({mappingOf(K::Hz, 20, 20000, 0, 440)});
    const float before = p->getValue();
    // "1e999" is written as a number but overflows to infinity, so it is treated like "inf". The
    // answer for such texts is the current position, not 0, so a host that applies it changes
    // nothing.
    for (const char* text : {"nan", "inf", "1e999", "-inf"})
        EXPECT_EQ(p->getValueForText(text), before) << text;
    EXPECT_FLOAT_EQ(p->getValueForText("20000"), 1.0f);
}

TEST_F(HostParameter, MappingIndexIsLimited)
{
    auto p = make({mappingOf(K::Percent, 0, 1), mappingOf(K::Decibel, -60, 12), mappingOf(K::Time, 0, 32)});
    p->setTessalyMappingSkipModel(7);
    EXPECT_EQ(p->getActiveRangeIndex(), 2);
    p->setTessalyMappingSkipModel(-1);
    EXPECT_EQ(p->getActiveRangeIndex(), 0);
}

TEST_F(HostParameter, MappingChangeKeepsThePositionByDefault)
{
    // With conversion off, the position 0.3 is simply read through the new range: -60 + 72 * 0.3 =
    // -38.4 dB.
    auto p = make({mappingOf(K::Percent, 0, 1), mappingOf(K::Decibel, -60, 12)});
    p->setValue(0.3f);
    p->setTessalyMappingSkipModel(1);
    EXPECT_FLOAT_EQ(p->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(p->getPlainValue(), -60.0f + 72.0f * 0.3f);
}

namespace
{
// The value before is in the unit of the first mapping, the expected one in the unit of the
// second. Targets with whole steps use a tolerance of 0, because the result is snapped to a step
// or limited to an end.
struct ConversionCase
{
    const char* label;
    QXVParameterRange from, to;
    float before;
    float expectedAfter;
    float tolerance;
};
} // namespace

TEST_F(HostParameter, MappingChangeConvertsTheQuantity)
{
    // Times and frequencies convert as reciprocals, and rates through the tempo: at 120 BPM a beat
    // lasts 60 / 120 = 0.5 s, or 2 Hz. Notes use 69 + 12 * log2(f / 440), so 2 Hz lands near -24.4
    // and is limited to 0. For 0 Hz the logarithm has no finite value, and the result is the low
    // end, 24.
    const ConversionCase cases[] = {
        {"2 Hz as a note is below the range", mappingOf(K::Hz, 0.01f, 40),
         mappingOf(K::NoteNameToMidiNote, 0, 127, 1), 2.0f, 0.0f, 0.0f},
        {"note 69 is 440 Hz", mappingOf(K::NoteNameToMidiNote, 0, 127, 1), mappingOf(K::Hz, 20, 20000), 69.0f,
         440.0f, 0.01f},
        {"half a second at 120 BPM is a beat", mappingOf(K::Time, 0, 32),
         mappingOf(K::SyncRateZeroStart, 0, 28, 1), 0.5f, 16.0f, 0.0f},
        {"a beat at 120 BPM is half a second", mappingOf(K::SyncRateZeroStart, 0, 28, 1),
         mappingOf(K::Time, 0, 32), 16.0f, 0.5f, 1e-6f},
        {"2 Hz is the nearest rate to half a second", mappingOf(K::Hz, 0.01f, 40),
         mappingOf(K::SyncRateInverted, 0, 30, 1), 2.0f, 15.0f, 0.0f},
        {"a beat at 120 BPM is 2 Hz", mappingOf(K::SyncRate, 0, 30, 1), mappingOf(K::Hz, 0.01f, 40), 15.0f,
         2.0f, 1e-4f},
        {"a quarter second as a note", mappingOf(K::Time, 0.001f, 32),
         mappingOf(K::NoteNameToMidiNote, 0, 127, 1), 1.0f / 440.0f, 69.0f, 0.0f},
        {"0 Hz as a note goes to the nearer end", mappingOf(K::Hz, 0, 40),
         mappingOf(K::NoteNameToMidiNote, 24, 96, 1), 0.0f, 24.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto p = make({c.from, c.to});
        // The flag has to be on before the recording switch, and the value is set after it;
        // otherwise the switch to mapping 1 would be the first converting one and would keep the
        // position.
        p->convertValueOnMappingChange = true;
        p->setTessalyMappingSkipModel(0); // records what the value means
        p->setPlainValue(c.before);
        p->setTessalyMappingSkipModel(1);
        EXPECT_NEAR(p->getPlainValue(), c.expectedAfter, c.tolerance);
        // The stored position must belong to the converted, snapped quantity, so that the host and
        // the plain value agree.
        EXPECT_FLOAT_EQ(p->getValue(), QXVParameter::toNormalised(c.to, p->getPlainValue()));
    }
}

TEST_F(HostParameter, MappingChangeConvertsThereAndBack)
{
    auto p = make({mappingOf(K::Time, 0, 32), mappingOf(K::SyncRateZeroStart, 0, 28, 1)});
    p->convertValueOnMappingChange = true;
    p->setTessalyMappingSkipModel(0);
    p->setPlainValue(0.5f);
    p->setTessalyMappingSkipModel(1);
    EXPECT_EQ(p->getPlainValue(), 16.0f);
    p->setTessalyMappingSkipModel(0);
    EXPECT_FLOAT_EQ(p->getPlainValue(), 0.5f);
}

TEST_F(HostParameter, ConvertingMappingChangeKeepsThePositionOfOtherKinds)
{
    const std::pair<QXVParameterRange, QXVParameterRange> pairs[] = {
        {mappingOf(K::Percent, 0, 1), mappingOf(K::Decibel, -60, 12)},
        // Two rate lists: both time-like, but no rule turns one into the other.
        {mappingOf(K::SyncRate, 0, 30, 1), mappingOf(K::SyncRateInverted, 0, 30, 1)},
        // A frequency below zero has no note: the position stays.
        {mappingOf(K::Hz, -100, 100), mappingOf(K::NoteNameToMidiNote, 0, 127, 1)},
    };
    for (const auto& [from, to] : pairs)
    {
        SCOPED_TRACE(from.converterName.toString() + " to " + to.converterName.toString());
        auto p = make({from, to});
        p->convertValueOnMappingChange = true;
        p->setTessalyMappingSkipModel(0);
        p->setValue(0.3f);
        p->setTessalyMappingSkipModel(1);
        // Half a step of the 30-step lists is allowed for snapping. Position 0.3 is exactly step 9
        // there; on the note range 0.3 * 127 = 38.1 snaps to 38, or 0.2992. In the Hz case 0.3
        // means -40 Hz, hence no note.
        EXPECT_NEAR(p->getValue(), 0.3f, 0.5f / 30.0f);
    }
}

TEST_F(HostParameter, FirstConvertingSwitchOnlyRecords)
{
    auto p = make({mappingOf(K::Hz, 0.01f, 40), mappingOf(K::NoteNameToMidiNote, 0, 127, 1)});
    p->convertValueOnMappingChange = true;
    p->setPlainValue(2.0f);
    const float position = p->getValue();
    RecordingListener listener;
    p->addListener(&listener);
    p->setTessalyMappingSkipModel(1);
    EXPECT_EQ(p->getValue(), position);
    // A switch with conversion off also sends a value message. This one only records, so listeners
    // hear of the mapping alone.
    EXPECT_EQ(listener.valueChanges, 0);
    EXPECT_EQ(listener.mappingChanges, 1);
    EXPECT_EQ(p->getPlainValue(), QXVParameter::toPlain(p->getActiveRange(), position));
    // From then on the recorded mapping converts.
    p->setPlainValue(69.0f);
    p->setTessalyMappingSkipModel(0);
    EXPECT_NEAR(p->getPlainValue(), 40.0f, 1e-4f); // 440 Hz, limited to the range
    p->removeListener(&listener);
}

TEST_F(HostParameter, RampsTowardsNewValues)
{
    auto p = make({mappingOf(K::Percent, 0, 1)});
    // The ramp runs from 0 to 1 over 64 samples: 32 give 0.5, 16 more give 48 / 64 = 0.75, and the
    // last call asks for more than remain and stops at the target.
    p->setRampLength(64);
    RecordingListener listener;
    p->addListener(&listener);
    p->setValue(1.0f);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(32), 0.5f);
    // The same value again notifies but keeps the ramp going.
    p->setValue(1.0f);
    // Had the second setValue restarted the ramp from 0.5, the next read would be 0.5 + 0.5 * 16 /
    // 64 = 0.625 instead of 0.75.
    EXPECT_EQ(listener.valueChanges, 2);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(16), 0.75f);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(64), 1.0f);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(0), 1.0f);
    p->removeListener(&listener);
}

TEST_F(HostParameter, WithoutARampValuesJump)
{
    auto p = make({mappingOf(K::Percent, 0, 1)});
    p->setValue(0.8f);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(0), 0.8f);
}

TEST_F(HostParameter, MappingSwitchesNeverRamp)
{
    auto p = make({mappingOf(K::Percent, 0, 1), mappingOf(K::Decibel, -60, 12)});
    p->setRampLength(64);
    p->setValue(1.0f);
    p->getNextSmoothedValue(8);
    // The smoother stands at 8 / 64 = 0.125 in percent units here. Ramping on from there to 12 dB
    // would mix two units, so the switch jumps to the end.
    p->setTessalyMappingSkipModel(1);
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(0), 12.0f);

    // The ramp length is still 64, so this starts a new ramp, which the explicit jump then cuts
    // short.
    p->setValue(0.0f);
    p->jumpSmootherToValue();
    EXPECT_FLOAT_EQ(p->getNextSmoothedValue(0), -60.0f);
}

TEST_F(HostParameter, ModulationPropertyNames)
{
    QXVParameter attack(&processor, 4, getParameterDefinition(4));
    EXPECT_EQ(attack.getModulationPropertyId(0, 3).toString(), "AttackModAmount3");
    EXPECT_EQ(attack.getModulationPropertyId(1, 0).toString(), "AttackModBypass0");
    EXPECT_EQ(attack.getModulationPropertyId(2, 46).toString(), "AttackModBiPolar46");
    EXPECT_EQ(attack.getModulationPropertyId(3, 5).toString(), "AttackModRemapSkew5");
    // The modulator number is appended as it is, even -1; an unknown kind such as 5 gives a null
    // identifier instead.
    EXPECT_EQ(attack.getModulationPropertyId(4, -1).toString(), "AttackDepthModRange-1");
    EXPECT_TRUE(attack.getModulationPropertyId(5, 0).isNull());

    std::vector<std::array<juce::Identifier, 5>> registered(47);
    // One entry is registered and the others stay null; a null entry falls back to the built name,
    // as kind 1 of the same modulator shows.
    registered[3][0] = "Special";
    attack.setModulatorPropertyIds(registered);
    EXPECT_EQ(attack.getModulationPropertyId(0, 3).toString(), "Special");
    EXPECT_EQ(attack.getModulationPropertyId(1, 3).toString(), "AttackModBypass3");

    QXVParameter rootNote(&processor, 1532, getParameterDefinition(1532));
    ASSERT_FALSE(rootNote.isModulatable());
    EXPECT_TRUE(rootNote.getModulationPropertyId(0, 0).isNull());
}

TEST_F(HostParameter, ListenersOnTheMessageThread)
{
    auto p = make({mappingOf(K::Percent, 0, 1), mappingOf(K::Decibel, -60, 12)});
    RecordingListener first, second;
    p->addListener(&first);
    p->addListener(&second);
    p->addListener(&first); // no duplicates

    p->setValueIgnoringListener(0.5f, &second);
    EXPECT_EQ(first.valueChanges, 1);
    EXPECT_EQ(second.valueChanges, 0);
    EXPECT_EQ(first.lastId, "QXVADSRNode_Amp_Adsr_Attack");

    p->setTessalyMappingSkipModel(1); // also sets the value in the new mapping
    EXPECT_EQ(first.mappingChanges, 1);
    EXPECT_EQ(second.mappingChanges, 1);
    EXPECT_EQ(first.valueChanges, 2);

    // Cleared first, so that the dirty flag seen below can only come from the connection message.
    p->clearValueDirty();
    p->sendModulatorConnectionChangedMessage(9);
    EXPECT_EQ(first.lastModulator, 9);
    EXPECT_TRUE(p->isValueDirty());

    p->sendLockStateChangedMessage();
    EXPECT_EQ(second.lockChanges, 1);

    p->removeListener(&first);
    p->setValue(0.1f);
    EXPECT_EQ(first.valueChanges, 2);
    p->removeListener(&second);
}

TEST_F(HostParameter, ChangesFromOtherThreadsReachListenersOnTheMessageThread)
{
    auto p = make({mappingOf(K::Percent, 0, 1)});
    RecordingListener listener;
    p->addListener(&listener);
    // The thread is joined before the first check, and the message loop has not run since, so a
    // count of 0 is certain and does not depend on timing.
    std::thread(
        [&]
        {
            for (int i = 1; i <= 100; ++i)
                p->setValue(static_cast<float>(i) / 100.0f);
        })
        .join();
    EXPECT_EQ(listener.valueChanges, 0);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return listener.valueChanges > 0; }, 2000));
    tessaly::test::runMessageLoopFor(30);
    // Several changes may be merged into one callback, so the count is only bounded from below;
    // the value itself must be the last one set.
    EXPECT_GE(listener.valueChanges, 1);
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(p->getValue(), 1.0f);
    p->removeListener(&listener);
}
