// A second (and third) process saving user presets into one support folder,
// for the tests of saves that race across processes:
//   tessaly_preset_child <control-dir> <tag> <name-prefix> <rounds> <overwrite: 0|1>
// Round i waits for <control-dir>/go-<i>, which holds a start time (nanoseconds
// of the system clock), waits until that time, saves "<name-prefix> <i>" and
// runs its message loop until the save ends: written (PRESET_SAVED), refused
// (the save-failed alert) or asked "Overwrite existing preset". When asked and
// overwrite is 1 it confirms and waits for that save. It then writes
// <control-dir>/<tag>-<i> holding "saved", "asked" or "failed" (a temporary
// name renamed, so the parent never reads half a word).
// Exits 0 after the last round, 3 when a round does not end within a minute.

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetSave.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
std::shared_ptr<QXVIssues::CancelConfirm> pendingQuestion(QXVActionableIssueManagerInterface& issues)
{
    for (const auto& issue : issues.getIssues())
        if (auto confirm = std::dynamic_pointer_cast<QXVIssues::CancelConfirm>(issue))
            if (confirm->getTitle() == "Overwrite existing preset")
                return confirm;
    return nullptr;
}

void clearIssues(QXVActionableIssueManagerInterface& issues)
{
    for (const auto& issue : issues.getIssues())
        issues.removeIssue(issue);
}

void waitUntil(std::int64_t startNanoseconds)
{
    using Clock = std::chrono::system_clock;
    const Clock::time_point start{
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(startNanoseconds))};
    if (Clock::now() + std::chrono::milliseconds(2) < start)
        std::this_thread::sleep_until(start - std::chrono::milliseconds(2));
    while (Clock::now() < start)
    {
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    ::setenv("TESSALY_LOOPBACK_ONLY", "1", 1);
    const juce::File control(juce::String::fromUTF8(argv[1]));
    const juce::String tag = juce::String::fromUTF8(argv[2]);
    const juce::String prefix = juce::String::fromUTF8(argv[3]);
    const int rounds = std::atoi(argv[4]);
    const bool overwrite = std::string(argv[5]) == "1";

    juce::ScopedJuceInitialiser_GUI juce;
    int status = 0;
    {
        TessalyAudioProcessor processor;
        auto& issues = *processor.getActionableIssueManager();
        tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 60000);

        int saved = 0, failed = 0;
        QXVPresetSaveTestHooks::setFailureRecorder([&failed](const juce::String&, const juce::String&)
                                                   { ++failed; });
        QXVMessageListener listener(&processor);
        listener.messageHandler = [&saved](const QXVMessage*) { ++saved; };
        listener.listenForMessage(QXVMessageNames::PRESET_SAVED);

        for (int round = 0; round < rounds && status == 0; ++round)
        {
            const auto go = control.getChildFile("go-" + juce::String(round));
            if (!tessaly::test::dispatchUntil([&] { return go.existsAsFile(); }, 60000))
            {
                status = 3;
                break;
            }
            waitUntil(go.loadFileAsString().trim().getLargeIntValue());

            clearIssues(issues);
            const int before = saved + failed, savedBefore = saved;
            processor.getPresetManager()->getPresetActions().saveTessalyPreset(
                prefix + " " + juce::String(round), {}, false, true, {});
            juce::String outcome;
            if (!tessaly::test::dispatchUntil(
                    [&] { return saved + failed > before || pendingQuestion(issues); }, 60000))
                status = 3;
            else if (auto question = pendingQuestion(issues))
            {
                outcome = "asked";
                if (overwrite)
                {
                    const int beforeOverwrite = saved + failed;
                    clearIssues(issues);
                    question->confirmAction();
                    if (!tessaly::test::dispatchUntil([&] { return saved + failed > beforeOverwrite; },
                                                      60000))
                        status = 3;
                }
            }
            else
                outcome = saved > savedBefore ? "saved" : "failed";

            const auto result = control.getChildFile(tag + "-" + juce::String(round));
            const auto partial = control.getChildFile("." + tag + "-" + juce::String(round));
            partial.replaceWithText(outcome);
            partial.moveFileTo(result);
        }
        QXVPresetSaveTestHooks::setFailureRecorder(nullptr);
        tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 60000);
    }
    return status;
}
