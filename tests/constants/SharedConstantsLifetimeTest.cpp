/*
 * Checks that the shared constant groups are built once, when the program is loaded, and that
 * copying values out of them allocates no memory. The construction counters are read around an
 * explicit initialisation and around the life of a processor. The copy test first gathers pointers
 * into the groups and sizes its targets, and only then starts counting allocations.
 */
#include "SharedGroups.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDelayKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSharedConstants.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using tessaly::test::ScopedAllocationCount;
using tessaly::test::sharedGroups;

namespace
{
// Every group is built once per load, by the static initialiser.
void expectEveryGroupBuiltOnce()
{
    EXPECT_EQ(QXVModuleIds::constructionCount(), 1);
    for (const auto& entry : sharedGroups())
        EXPECT_EQ(entry.constructionCount(), 1) << entry.name;
}
} // namespace

TEST(SharedConstantsLifetime, BuiltOnceAtLoad)
{
    // Checked before the explicit call as well, so that the call cannot be what builds the groups.
    expectEveryGroupBuiltOnce();
    initSharedConstants();
    expectEveryGroupBuiltOnce();
}

TEST(SharedConstantsLifetime, ConstructingAProcessorBuildsNoFurtherConstant)
{
    {
        // The inner scope ends the processor's life before the second check, which thereby covers
        // its destruction too.
        TessalyAudioProcessor processor;
        expectEveryGroupBuiltOnce();
    }
    expectEveryGroupBuiltOnce();
}

TEST(SharedConstantsLifetime, CopyingConstantsAllocatesNothing)
{
    // Sources: identifiers, stems and list entries of several groups.
    std::vector<const juce::Identifier*> identifiers;
    // Pointers leave the shared strings uncopied until the counted loops.
    std::vector<const juce::String*> texts;
    for (const auto& entry : sharedGroups())
    {
        const auto& group = entry.get();
        for (const auto& row : group.stateKeys)
            identifiers.push_back(&row.id);
        for (const auto& key : group.mappingKeys)
            identifiers.push_back(&key);
        for (const auto& stems : group.modulationStems)
            for (const auto* stem :
                 {&stems.amount, &stems.bypass, &stems.biPolar, &stems.remapSkew, &stems.depthRange})
                texts.push_back(stem);
    }
    const auto& parameterIds = QXVModuleIds::parameterIds();
    for (int i = 0; i < 300; ++i)
        texts.push_back(&parameterIds.getReference(i));
    for (const auto& name : delayEffectTypeNames())
        texts.push_back(&name);
    // Without this minimum, empty lists would pass with nothing copied.
    ASSERT_GE(identifiers.size() + texts.size(), 1000u);

    // Sized before counting starts, since growing a vector allocates. The identifier count is also
    // enough for initialCopies, because the synth keys are among the identifiers gathered above.
    std::vector<juce::Identifier> identifierCopies(identifiers.size());
    std::vector<juce::String> textCopies(texts.size());
    std::vector<juce::var> initialCopies(identifiers.size());

    ScopedAllocationCount allocations;
    for (size_t i = 0; i < identifiers.size(); ++i)
        identifierCopies[i] = *identifiers[i];
    for (size_t i = 0; i < texts.size(); ++i)
        textCopies[i] = *texts[i];
    // This lookup runs while counting, so it must not build the group either.
    const auto& synthKeys = QXVSynthKeys::get().stateKeys;
    for (size_t i = 0; i < synthKeys.size(); ++i)
        initialCopies[i] = synthKeys[i].initial;
    EXPECT_EQ(allocations.count(), 0u);
}
