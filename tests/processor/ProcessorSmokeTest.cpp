/*
 * Builds one processor without a host and checks its name and MIDI flags.
 */
#include "TessalyAudioProcessor.h"

#include <gtest/gtest.h>

TEST(ProcessorSmoke, ConstructsAndAnswersIdentity)
{
    TessalyAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Tessaly");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_TRUE(processor.producesMidi());
}
