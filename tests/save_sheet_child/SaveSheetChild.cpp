// One host of several on one support folder that holds the factory library,
// loading factory presets and saving each as a user preset through the
// editor's save sheet, as a musician does:
//   tessaly_save_sheet_child <host number> <rounds> <result file>
// Each round asks for the next factory preset, opens the sheet with the top
// bar's save button while that load is still on its way, waits until the
// preset is loaded and the sheet shows, names the preset "Host <n> Round <i>"
// and clicks Save at once, as a quick user does: while the sheet still reads
// the tags, the save waits for them. The saved file's tags must be those
// of the factory preset's own file. One line per round goes to the result
// file ("ok", "wrong tags" or "no save"), written under a temporary name and
// renamed at the end.
// Exits 0 when every round saved the loaded preset's tags, 1 when one did
// not, 3 when a round did not end within a minute, 2 for bad arguments.

#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVContentFileNames.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace
{
struct FactoryPreset
{
    juce::String uuid, name;
};

// The factory presets of the installed library's record file, in its order.
std::vector<FactoryPreset> factoryPresets(QXVBackendContentManagerInterface& content)
{
    std::vector<FactoryPreset> presets;
    const auto file = content.getFactoryFolder().getChildFile(QXVFactoryLibrary::recordFileName);
    const auto document = nlohmann::json::parse(file.loadFileAsString().toStdString(), nullptr, false);
    if (!document.is_object() || !document.contains("presets") || !document["presets"].is_array())
        return presets;
    for (const auto& object : document["presets"])
        if (object.is_object() && object.contains("id") && object["id"].is_string())
            presets.push_back({juce::String::fromUTF8(object["id"].get<std::string>().c_str()),
                               juce::String::fromUTF8(object.value("name", std::string()).c_str())});
    return presets;
}

juce::String sortedTags(juce::StringArray tags)
{
    for (auto& tag : tags)
        tag = tag.toUpperCase();
    tags.sort(false);
    return tags.joinIntoString(";");
}

void click(juce::Component& button)
{
    const juce::Point<float> at(5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &button, &button, now, at, now, 1, false);
    button.mouseDown(down);
    button.mouseUp(down.withNewPosition(at));
}

// The overwrite question, when one is queued (another host took the name).
std::shared_ptr<QXVIssues::CancelConfirm> overwriteQuestion(QXVActionableIssueManagerInterface& issues)
{
    for (const auto& issue : issues.getIssues())
        if (auto confirm = std::dynamic_pointer_cast<QXVIssues::CancelConfirm>(issue))
            if (confirm->getTitle() == "Overwrite existing preset")
                return confirm;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    ::setenv("TESSALY_LOOPBACK_ONLY", "1", 1);
    const int host = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    const juce::File resultFile(juce::String::fromUTF8(argv[3]));
    if (rounds < 1)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray lines;
    int status = 0;
    {
        TessalyAudioProcessor processor;
        auto* content = processor.getBackendContentManager();
        auto* presetContent = content != nullptr ? content->getBackendContent<QXVDBPreset>() : nullptr;
        const auto presets = content != nullptr ? factoryPresets(*content) : std::vector<FactoryPreset>();
        if (presetContent == nullptr || presets.empty())
        {
            lines.add("no factory library");
            status = 2;
        }

        auto* editor = dynamic_cast<TessalyAudioProcessorEditor*>(processor.createEditorIfNeeded());
        if (status == 0 && (editor == nullptr || editor->getMainView() == nullptr))
        {
            lines.add("no editor");
            status = 2;
        }

        int saved = 0;
        QXVMessageListener listener(&processor);
        listener.messageHandler = [&saved](const QXVMessage*) { ++saved; };
        listener.listenForMessage(QXVMessageNames::PRESET_SAVED);
        auto& meta = processor.getPresetManager()->getPresetMeta();
        auto& issues = *processor.getActionableIssueManager();

        bool stopped = status != 0;
        for (int round = 0; round < rounds && !stopped; ++round)
        {
            auto& main = *editor->getMainView();
            auto& sheet = main.getFloatingPresetView().getSaveView();
            // Each host walks the library from its own place, one preset a round.
            const auto& preset = presets[static_cast<size_t>(host * 5 + round) % presets.size()];
            const auto expected = sortedTags(
                readPresetFileTags(content->getPresetAssetFile(preset.uuid, QXVContentAssetType::content)));

            // The load is asked for, and the sheet opens before it is done.
            juce::MessageManager::callAsync(
                [presetContent, preset]
                {
                    presetContent->dispatchContent(preset.name, preset.uuid, QXVContentAssetType::content,
                                                   QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET);
                });
            if (sheet.isVisible())
                sheet.setVisible(false);
            click(main.getTopBar().getSaveButton());

            const bool ready = tessaly::test::dispatchUntil(
                [&] { return meta.uid == preset.uuid && sheet.isVisible(); }, 60000);
            if (!ready)
            {
                lines.add("round " + juce::String(round) + ": no load or no sheet (" + preset.name + ")");
                status = 3;
                stopped = true;
                break;
            }

            const auto name = "Host " + juce::String(host) + " Round " + juce::String(round);
            sheet.getNameEditor().editor.setText(name, true);
            const int before = saved;
            click(sheet.getSaveButton());
            const auto file = getUserPresetsFolder().getChildFile(name + ".xml");
            if (!tessaly::test::dispatchUntil([&] { return saved > before || overwriteQuestion(issues); },
                                              60000))
            {
                lines.add("round " + juce::String(round) + ": no save (" + preset.name + ")");
                status = 3;
                stopped = true;
                break;
            }
            if (auto question = overwriteQuestion(issues))
                issues.removeIssue(question);
            const auto got =
                file.existsAsFile() ? sortedTags(readPresetFileTags(file)) : juce::String("(no file)");
            const bool same = got == expected;
            lines.add("round " + juce::String(round) + ": " + (same ? "ok" : "wrong tags") + " preset=\"" +
                      preset.name + "\" expected=\"" + expected + "\" saved=\"" + got + "\"");
            if (!same)
                status = 1;
        }
        if (editor != nullptr)
        {
            processor.editorBeingDeleted(editor);
            delete editor;
        }
        tessaly::test::dispatchUntil([&] { return processor.getThreadPoolManager()->getNumJobs() == 0; },
                                     60000);
    }
    const auto partial = resultFile.getSiblingFile("." + resultFile.getFileName());
    partial.replaceWithText(lines.joinIntoString("\n") + "\n");
    partial.moveFileTo(resultFile);
    return status;
}
