/*
 * Checks the fixed answers the processor gives a host: its name, programs, buses, layouts,
 * parameter identifiers and VST3 hooks. Tests of constant answers share one processor through a
 * fixture, while tests that add parameters or need a certain wrapper type build their own.
 * Wherever a processor is built, a ScopedTestFolders object is created before it and outlives it.
 * The remaining tests check the identifier conversion, the factory function and readable type
 * names without the shared instance.
 */
#include "TessalyAudioProcessor.h"
#include "core/QXVTypeName.h"
#include "support/BareProcessor.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <memory>

using tessaly::test::ScopedTestFolders;
using tessaly::test::ScopedWrapperType;

namespace
{
// One processor serves the whole suite, so a test here must leave it as it found it. Anything that
// adds parameters belongs in a test with its own instance, because added parameters would stay
// visible to the tests that run later.
class ProcessorIdentity : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folders = std::make_unique<ScopedTestFolders>();
        processor = std::make_unique<TessalyAudioProcessor>();
    }

    static void TearDownTestSuite()
    {
        // Reverse order of creation: the processor's destructor runs while the folders object
        // still exists. Left to static destruction, both would live until the program exits, into
        // the tests of other suites.
        processor.reset();
        folders.reset();
    }

    static std::unique_ptr<ScopedTestFolders> folders;
    static std::unique_ptr<TessalyAudioProcessor> processor;
};

std::unique_ptr<ScopedTestFolders> ProcessorIdentity::folders;
std::unique_ptr<TessalyAudioProcessor> ProcessorIdentity::processor;
} // namespace

TEST_F(ProcessorIdentity, AnswersTheHostsConstantQuestions)
{
    auto& p = *processor;
    EXPECT_EQ(p.getName(), "Tessaly");
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_TRUE(p.producesMidi());
    EXPECT_TRUE(p.supportsMPE());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.hasEditor());
    EXPECT_FALSE(p.supportsDoublePrecisionProcessing());
    // For both calls, true asks about input buses and false about output buses.
    EXPECT_FALSE(p.canAddBus(true));
    EXPECT_FALSE(p.canAddBus(false));
    EXPECT_FALSE(p.canRemoveBus(true));
    EXPECT_FALSE(p.canRemoveBus(false));
    EXPECT_EQ(p.getBypassParameter(), nullptr);
}

TEST_F(ProcessorIdentity, HasOneProgramThatCannotBeChangedOrRenamed)
{
    auto& p = *processor;
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);

    // Index 3 lies beyond the single program, so the request must be ignored and the current index
    // stay 0.
    p.setCurrentProgram(3);
    p.changeProgramName(0, "Renamed");

    EXPECT_EQ(p.getCurrentProgram(), 0);
    // Index 0 is the one just renamed, and 1, 7 and -1 lie out of range; the same fixed name must
    // come back for all four.
    for (int index : {0, 1, 7, -1})
        EXPECT_EQ(p.getProgramName(index), "None") << "index " << index;
}

TEST_F(ProcessorIdentity, DeclaresAStereoSidechainInputAndAStereoOutput)
{
    auto& p = *processor;
    // These must be assertions that end the test: getBus returns null for an index without a bus,
    // and the pointers are dereferenced below without a check.
    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);

    const auto* input = p.getBus(true, 0);
    EXPECT_EQ(input->getName(), "Sidechain");
    EXPECT_EQ(input->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(input->isEnabledByDefault());

    const auto* output = p.getBus(false, 0);
    EXPECT_EQ(output->getName(), "Output");
    EXPECT_EQ(output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(output->isEnabledByDefault());
}

TEST_F(ProcessorIdentity, DoublePrecisionBlocksAreLeftUntouched)
{
    juce::AudioBuffer<double> buffer(2, 16);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 16; ++i)
            buffer.setSample(ch, i, 0.25 * (ch + 1));
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);

    // The double buffer selects the double-precision overload. Channel 0 holds 0.25 and channel 1
    // holds 0.5, both exact in binary, so the comparisons below need no tolerance.
    processor->processBlock(buffer, midi);

    EXPECT_EQ(buffer.getSample(0, 7), 0.25);
    EXPECT_EQ(buffer.getSample(1, 15), 0.5);
    EXPECT_EQ(midi.getNumEvents(), 1);
}

namespace
{
struct LayoutCase
{
    const char* name;
    std::vector<juce::AudioChannelSet> inputs;
    std::vector<juce::AudioChannelSet> outputs;
    bool supported;
};

// An empty list yields a layout with no bus at all, while a disabled set yields one bus without
// channels. The table covers both, since a host can present either.
juce::AudioProcessor::BusesLayout makeLayout(const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : c.inputs)
        layout.inputBuses.add(set);
    for (const auto& set : c.outputs)
        layout.outputBuses.add(set);
    return layout;
}
} // namespace

TEST_F(ProcessorIdentity, AcceptsMonoOrStereoInputWithStereoOutputOnly)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        {"mono in, stereo out", {Set::mono()}, {Set::stereo()}, true},
        {"stereo in, stereo out", {Set::stereo()}, {Set::stereo()}, true},
        {"stereo in, mono out", {Set::stereo()}, {Set::mono()}, false},
        {"mono in, mono out", {Set::mono()}, {Set::mono()}, false},
        {"no input bus", {}, {Set::stereo()}, false},
        {"disabled input", {Set::disabled()}, {Set::stereo()}, false},
        {"5.1 in, stereo out", {Set::create5point1()}, {Set::stereo()}, false},
        {"stereo in, 5.1 out", {Set::stereo()}, {Set::create5point1()}, false},
        {"stereo in, no output bus", {Set::stereo()}, {}, false},
        {"stereo in, disabled output", {Set::stereo()}, {Set::disabled()}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(processor->isBusesLayoutSupported(makeLayout(c)), c.supported) << c.name;
}

TEST_F(ProcessorIdentity, ParameterIdOutsideTheListIsTheIndexAsText)
{
    // No host parameters are declared yet, so every index is outside the list.
    const int count = processor->getParameters().size();
    // The first index past the end is the boundary case. With an empty list, count is 0 and the
    // two expected texts are "0" and "1532".
    EXPECT_EQ(processor->getParameterID(count), juce::String(count));
    EXPECT_EQ(processor->getParameterID(count + 1532), juce::String(count + 1532));
    EXPECT_EQ(processor->getParameterID(-1), "-1");
    EXPECT_EQ(processor->getParameterID(-40), "-40");
}

TEST_F(ProcessorIdentity, Vst3PartDeclaresNoMainInputAndExposesNoInterfaces)
{
    auto* extensions = processor->getVST3ClientExtensions();
    // The cast picks out the base part of the same object, so equality shows that the processor
    // itself is the extension object and there is nothing separate to own or delete.
    ASSERT_EQ(extensions, static_cast<juce::VST3ClientExtensions*>(processor.get()));
    EXPECT_FALSE(extensions->getPluginHasMainInput());

    Steinberg::TUID anyId = {};
    int sentinel = 0;
    // Starts non-null so that the null check after the call proves the query cleared it. It is set
    // again before the second query because the first has already nulled it.
    void* object = &sentinel;
    EXPECT_EQ(extensions->queryIAudioProcessor(anyId, &object), -1);
    EXPECT_EQ(object, nullptr);

    object = &sentinel;
    EXPECT_EQ(extensions->queryIEditController(anyId, &object), -1);
    EXPECT_EQ(object, nullptr);

    // Both hooks accept anything, including no object at all.
    extensions->setIComponentHandler(nullptr);
    extensions->setIHostApplication(nullptr);
}

TEST(AaxParameterId, IsTheIdentifierReversedAndCutTo31Characters)
{
    // In the 34-character case the leading XYZ is dropped and the rest reversed, so the end of the
    // identifier comes first. Swapping single bytes would turn the two-byte character C3 A4 into
    // A4 C3, which is invalid UTF-8. A hex escape runs on through any following hex digit, so a
    // letter from a to f must not directly follow one in these literals.
    const struct
    {
        juce::String identifier;
        juce::String expected;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"Osc1Level", "leveL1csO"},
        // 31 characters: only reversed.
        {"abcdefghijklmnopqrstuvwxyz01234", "43210zyxwvutsrqponmlkjihgfedcba"},
        // 34 characters: the last 31, reversed; the distinguishing end survives.
        {"XYZabcdefghijklmnopqrstuvwxyz01234", "43210zyxwvutsrqponmlkjihgfedcba"},
        // Non-ASCII identifiers are reversed by character and stay valid text.
        {juce::String::fromUTF8("G\xc3\xa4in"), juce::String::fromUTF8("ni\xc3\xa4G")},
    };

    for (const auto& c : cases)
    {
        const auto result = QXVProcessorOverrides::toAaxParameterId(c.identifier);
        EXPECT_EQ(result, c.expected) << c.identifier;
        // length() counts characters rather than UTF-8 bytes, so this limit is one of characters.
        EXPECT_LE(result.length(), 31);
    }
}

namespace
{
// Adds two host parameters with IDs of 31 and 34 characters to the processor.
void addLongIdParameters(juce::AudioProcessor& p)
{
    // addParameter takes ownership of the raw pointer, so the caller must not delete it.
    // Parameters are appended, which lets callers find these two at the old count and the one
    // after it.
    p.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"A_Osc1_WavetablePosition_Amount", 1},
                                                 "Short", 0.0f, 1.0f, 0.5f));
    p.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"Slot_A_Oscillator1_FineTuneCents_B", 1},
                                                 "Long", 0.0f, 1.0f, 0.5f));
}
} // namespace

TEST(ProcessorParameterId, AaxWrapperReversesDeclaredIdentifiers)
{
    ScopedTestFolders folders;
    std::unique_ptr<TessalyAudioProcessor> processor;
    {
        // The wrapper type is picked up during construction, so the override has to surround only
        // that. The assertion after the block confirms that the processor keeps the type once the
        // override has ended.
        ScopedWrapperType aax(juce::AudioProcessor::wrapperType_AAX);
        processor = std::make_unique<TessalyAudioProcessor>();
    }
    ASSERT_EQ(processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    const int first = processor->getParameters().size();
    addLongIdParameters(*processor);

    EXPECT_EQ(processor->getParameterID(first), "tnuomA_noitisoPelbatevaW_1csO_A");
    // The 34-character identifier loses its first three characters, "Slo", and the remaining 31
    // are reversed, which is why the result ends in "_A_t".
    EXPECT_EQ(processor->getParameterID(first + 1), "B_stneCenuTeniF_1rotallicsO_A_t");
    EXPECT_EQ(processor->getParameterID(first + 2), juce::String(first + 2));
}

TEST(ProcessorParameterId, OtherWrappersReturnDeclaredIdentifiersUnchanged)
{
    ScopedTestFolders folders;
    for (auto type : {juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                      juce::AudioProcessor::wrapperType_VST})
    {
        // A fresh instance for each type, since the wrapper type is fixed at construction and
        // parameters from an earlier pass would otherwise pile up.
        std::unique_ptr<TessalyAudioProcessor> processor;
        {
            ScopedWrapperType wrapper(type);
            processor = std::make_unique<TessalyAudioProcessor>();
        }
        const int first = processor->getParameters().size();
        addLongIdParameters(*processor);

        EXPECT_EQ(processor->getParameterID(first), "A_Osc1_WavetablePosition_Amount") << type;
        EXPECT_EQ(processor->getParameterID(first + 1), "Slot_A_Oscillator1_FineTuneCents_B") << type;
    }
}

TEST(ProcessorFactory, CreatesTheProductsProcessor)
{
    ScopedTestFolders folders;
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    // The cast gives null both for a null result and for another class, so this one assertion also
    // guards the call below.
    ASSERT_NE(dynamic_cast<TessalyAudioProcessor*>(created.get()), nullptr);
    EXPECT_EQ(created->getName(), "Tessaly");
}

namespace qualified
{
// Kept out of an unnamed namespace, which would add a compiler-dependent part to the type's name.
struct Record
{
};
} // namespace qualified

TEST(ProcessorTypeNames, AreTheQualifiedReadableNames)
{
    // The raw typeid name varies by compiler: GCC and Clang give "N9qualified6RecordE", MSVC gives
    // "struct qualified::Record". The same plain text is expected from each.
    EXPECT_EQ(typeNameOf(typeid(qualified::Record)), "qualified::Record");
    EXPECT_EQ(typeNameOf(typeid(int)), "int");
}
