// The request teardown scenario in a program of its own, linked with
// LeakSanitizer's runtime: closing the plug-in with a thousand requests in
// flight must leave nothing allocated behind (reported at exit).

#include "IsolatedFolders.h"
#include "support/RequestTeardownScenario.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

int main()
{
    const auto root = tessaly::isolation::makePrivateFolder("tessaly-leak-check");
    tessaly::isolation::useFoldersBelow(root);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const auto outcome = tessaly::test::runRequestTeardownScenario(root.getChildFile("downloads"));
        std::printf("pools busy: %s, destruction: %.0f ms, callbacks after: %d, files left: %d\n",
                    outcome.poolsBusy ? "yes" : "no", outcome.destructionMs, outcome.callbacksAfter,
                    outcome.leftInDownloads.size());
        if (!outcome.poolsBusy || outcome.destructionMs >= 3000.0 || outcome.callbacksAfter != 0 ||
            !outcome.leftInDownloads.isEmpty())
            result = 1;
    }
    root.deleteRecursively();
    return result;
}
