// The AAX-only rules of the plug-in, which are plain code and so are built and
// tested on a platform where the framework builds no AAX plug-in: the AAX form
// of every parameter identifier, and the identity that the plug-in's build
// definitions hand to the AAX wrapper. This file is compiled with the AAX and
// identity definitions of the plug-in's shared-code target (tests/CMakeLists.txt).

#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "processor/QXVProcessorOverrides.h"
#include "support/BareProcessor.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

using tessaly::test::ScopedTestFolders;
using tessaly::test::ScopedWrapperType;

namespace
{
// The AAX form as the host expects it, computed independently of the
// processor's code: the UTF-8 bytes reversed, the first 31 kept.
std::string reversedBytesCut(const juce::String& identifier)
{
    std::string bytes = identifier.toStdString();
    std::reverse(bytes.begin(), bytes.end());
    return bytes.substr(0, 31);
}

bool isAscii(const juce::String& text)
{
    const auto bytes = text.toStdString();
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::unique_ptr<TessalyAudioProcessor> processorUnder(juce::AudioProcessor::WrapperType type)
{
    ScopedWrapperType wrapper(type);
    return std::make_unique<TessalyAudioProcessor>();
}
} // namespace

TEST(AaxParameterIdentifier, DelayInputGainKeepsItsDistinguishingEnd)
{
    const juce::String identifier = "QXVNimbrelDelayNode_SlotA_InputGain";
    EXPECT_TRUE(QXVModuleIds::parameterIds().contains(identifier)) << "the table has no " << identifier;
    EXPECT_EQ(QXVProcessorOverrides::toAaxParameterId(identifier), "niaGtupnI_AtolS_edoNyaleDlerbmi");
}

TEST(AaxParameterIdentifier, IsTheReversedBytesCutTo31ForEveryTableIdentifier)
{
    const auto& ids = QXVModuleIds::parameterIds();
    ASSERT_EQ(ids.size(), QXVModuleIds::numParameters);
    int longer = 0;
    for (const auto& id : ids)
    {
        // Reversal by character is byte reversal only for ASCII identifiers.
        ASSERT_TRUE(isAscii(id)) << id;
        const auto aax = QXVProcessorOverrides::toAaxParameterId(id);
        EXPECT_EQ(aax.toStdString(), reversedBytesCut(id)) << id;
        EXPECT_LE(aax.getNumBytesAsUTF8(), 31u) << id;
        longer += id.length() > 31 ? 1 : 0;
    }
    // Most identifiers are longer than the AAX limit, so the cut is exercised.
    EXPECT_GT(longer, ids.size() / 2);
}

TEST(AaxParameterIdentifier, AllTableIdentifiersStayDistinct)
{
    const auto& ids = QXVModuleIds::parameterIds();
    ASSERT_EQ(ids.size(), QXVModuleIds::numParameters);
    std::set<juce::String> seen;
    for (const auto& id : ids)
        EXPECT_TRUE(seen.insert(QXVProcessorOverrides::toAaxParameterId(id)).second)
            << id << " has the same AAX identifier as an earlier parameter";
    EXPECT_EQ(seen.size(), static_cast<size_t>(ids.size()));
}

TEST(AaxParameterIdentifier, ProcessorUnderTheAaxWrapperAnswersItForEveryHostParameter)
{
    ScopedTestFolders folders;
    const auto processor = processorUnder(juce::AudioProcessor::wrapperType_AAX);
    const auto& ids = QXVModuleIds::parameterIds();
    ASSERT_EQ(processor->getParameters().size(), ids.size());

    std::set<juce::String> seen;
    for (int i = 0; i < ids.size(); ++i)
    {
        const auto answer = processor->getParameterID(i);
        EXPECT_EQ(answer, QXVProcessorOverrides::toAaxParameterId(ids[i])) << "parameter " << i;
        seen.insert(answer);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(ids.size()));
    // Beyond the list the index stays plain text under every wrapper.
    EXPECT_EQ(processor->getParameterID(ids.size()), juce::String(ids.size()));
}

TEST(AaxParameterIdentifier, Vst2AndVst3WrappersSeeTheTableIdentifiersUnchanged)
{
    ScopedTestFolders folders;
    const auto& ids = QXVModuleIds::parameterIds();
    for (const auto type : {juce::AudioProcessor::wrapperType_VST, juce::AudioProcessor::wrapperType_VST3})
    {
        const auto processor = processorUnder(type);
        ASSERT_EQ(processor->getParameters().size(), ids.size()) << "wrapper type " << type;
        int changed = 0;
        for (int i = 0; i < ids.size(); ++i)
            changed += processor->getParameterID(i) != ids[i] ? 1 : 0;
        EXPECT_EQ(changed, 0) << "wrapper type " << type;
    }
}

//==============================================================================
// What the AAX wrapper would read from the plug-in's definitions.

#define TESSALY_TEXT_OF(x) #x
#define TESSALY_TEXT(x) TESSALY_TEXT_OF(x)

TEST(AaxPluginIdentity, PluginDefinitionsCarryTheAaxIdentifier)
{
#ifdef JucePlugin_AAXIdentifier
    // The wrapper registers the effect under the text of this definition.
    EXPECT_STREQ(TESSALY_TEXT(JucePlugin_AAXIdentifier), "com.Brenvik.tessaly");
#else
    FAIL() << "JucePlugin_AAXIdentifier is not among the plug-in's definitions";
#endif
}

TEST(AaxPluginIdentity, ProductAndManufacturerIdsAreThePluginCodes)
{
#if defined(JucePlugin_AAXProductId) && defined(JucePlugin_AAXManufacturerCode)
    EXPECT_EQ(JucePlugin_AAXProductId, 0x54534c59);        // "TSLY"
    EXPECT_EQ(JucePlugin_AAXManufacturerCode, 0x57657861); // "Wexa"
#else
    FAIL() << "the AAX product or manufacturer code is not among the plug-in's definitions";
#endif
}

TEST(AaxPluginIdentity, MidiNodesAreNamedAfterThePlugin)
{
#if defined(JucePlugin_Name) && defined(JucePlugin_WantsMidiInput) &&                                        \
    defined(JucePlugin_ProducesMidiOutput) && defined(JucePlugin_IsSynth)
    // The wrapper adds a MIDI input node named after the plug-in when it wants
    // MIDI input, and an output node with " Out" appended when it produces MIDI
    // or is a synth.
    EXPECT_TRUE(JucePlugin_WantsMidiInput);
    EXPECT_TRUE(JucePlugin_ProducesMidiOutput || JucePlugin_IsSynth);
    EXPECT_STREQ(JucePlugin_Name, "Tessaly");
    EXPECT_STREQ(JucePlugin_Name " Out", "Tessaly Out");
#else
    FAIL() << "the plug-in's name or MIDI definitions are missing";
#endif
}
