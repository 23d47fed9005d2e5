// A process loading and saving the global settings in a loop, for the tests of
// processes that share one support folder (TESSALY_SUPPORT_DIR):
//   tessaly_settings_child <rounds> <tag> <KEY=VALUE>...
// Each round makes the process's first settings instance, as a plug-in load
// does (the file is read), checks that every KEY reads as its VALUE (the
// user's settings, which no process changes), writes the defaults a processor
// writes at construction and then a value of its own whose length changes
// every round, so that longer and shorter versions of the file replace each
// other. Prints the rounds whose read missed a user's setting; exits 0 when
// there were none, 4 otherwise, 2 on bad arguments.

#include "managers/session/QXVGlobalInfo.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const int rounds = std::atoi(argv[1]);
    const juce::String tag(argv[2]);
    std::vector<std::pair<juce::String, juce::String>> expected;
    for (int i = 3; i < argc; ++i)
    {
        const juce::String pair(argv[i]);
        if (!pair.containsChar('='))
            return 2;
        expected.emplace_back(pair.upToFirstOccurrenceOf("=", false, false),
                              pair.fromFirstOccurrenceOf("=", false, false));
    }
    if (rounds <= 0)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Random random;
    int missed = 0;
    juce::String first;
    for (int round = 0; round < rounds; ++round)
    {
        QXVGlobalInfo settings(nullptr);
        for (const auto& [key, value] : expected)
        {
            const auto read = settings.getProperty(juce::Identifier(key), {}).toString();
            if (read != value)
            {
                if (missed == 0)
                    first = "round " + juce::String(round) + ": " + key + "=\"" + read + "\"";
                ++missed;
                break;
            }
        }
        settings.setPropertyIfAbsent("TOOLTIP_STATE", true);
        settings.setPropertyIfAbsent("FRAME_RATE_INDEX", 2);
        settings.setPropertyIfAbsent("CRASH_LOG", false);
        settings.setPropertyIfAbsent("ENABLE_OPEN_GL", 0);
        settings.setProperty(juce::Identifier("STRESS_" + tag),
                             juce::String::repeatedString("x", random.nextInt(400)) + juce::String(round));
    }
    std::printf("%s: %d of %d reads missed a user's setting%s%s\n", tag.toRawUTF8(), missed, rounds,
                missed > 0 ? ", the first " : "", first.toRawUTF8());
    return missed == 0 ? 0 : 4;
}
