// The modulation manager's refusal of routings that would land on a node's
// MIDI channel: the synth's input 4096 lies among its modulation inputs.

#include "TessalyAudioProcessor.h"
#include "managers/QXVModulationManager.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

TEST(ModulationManager, RefusesTheDepthRoutingThatWouldLandOnTheSynthsMidiChannel)
{
    // Declared before the processor, so the temporary folders outlive it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* parameters = processor.getParameterManager();
    const QXVParameter* target = nullptr;
    for (auto* p : parameters->getModuleParameters(52))
        if (p->getLocalName() == "Wavetable2UnisonDetune")
            target = p;
    ASSERT_NE(target, nullptr);
    // Its 94 channels start at 4042: ModDepthIn 7 is 4042 + 47 + 7 = 4096.
    ASSERT_EQ(target->getModInputChannel(), 4042);

    auto* modulation = processor.getModulationManager();
    // Depth input 6 is 4042 + 47 + 6 = 4095, one below the MIDI input. The plain routing uses 46,
    // the last offset before the depth inputs start at 47, which is 4088. Neither may be refused.
    modulation->addDepthModulation(target->getGlobalIndex(), 5, 6, false, false);
    modulation->addModulation(target->getGlobalIndex(), 46, false);
    EXPECT_TRUE(linesContaining(ScopedTestFolders::readLog(), "refused").empty());

    // Differs from the accepted depth routing only in the input, 7 instead of 6, which moves the
    // target from 4095 to 4096.
    modulation->addDepthModulation(target->getGlobalIndex(), 5, 7, false, false);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "refused");
    // The whole log is read again, so exactly one line means that the refusal is reported once and
    // names the parameter.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("QXVTessalyNode_Main_Wavetable2UnisonDetune")) << lines[0];
    EXPECT_TRUE(lines[0].contains("MIDI channel")) << lines[0];
}
