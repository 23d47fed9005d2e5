// Closing the plug-in, its editor open, while "Collect support info" runs, in
// a program linked with LeakSanitizer's runtime: nothing may stay allocated
// (reported at exit), no package folder may stay behind, and nothing the job
// posts may reach the destroyed processor.

#include "IsolatedFolders.h"
#include "TessalyAudioProcessor.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/support/QXVSupportPackage.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

int main()
{
    const auto root = tessaly::isolation::makePrivateFolder("tessaly-support-leak-check");
    tessaly::isolation::useFoldersBelow(root);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        auto* messages = juce::MessageManager::getInstance();
        for (int round = 0; round < 3; ++round)
        {
            auto processor = std::make_unique<TessalyAudioProcessor>();
            // The start-up jobs first, then the editor and the collection.
            for (int waited = 0; processor->getThreadPoolManager()->getNumJobs() > 0 && waited < 20000;
                 waited += 10)
                messages->runDispatchLoopUntil(10);
            std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
            collectSupportPackage(processor.get(), {}, -1);
            messages->runDispatchLoopUntil(round * 5);
            processor->editorBeingDeleted(editor.get());
            editor.reset();
            processor.reset();
            messages->runDispatchLoopUntil(50);
        }
        int left = 0;
        for (const auto& support : root.findChildFiles(juce::File::findDirectories, true, "Support"))
            left += support.getNumberOfChildFiles(juce::File::findDirectories);
        std::printf("package folders left: %d\n", left);
        if (left != 0)
            result = 1;
    }
    root.deleteRecursively();
    return result;
}
