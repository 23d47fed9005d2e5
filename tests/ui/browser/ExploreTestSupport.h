#pragma once

// The whole editor on its Explore page, presets tab, over a real content
// database seeded with 10,000 presets and the fake back-end on 127.0.0.1:
// what the end-to-end browser tests share.

#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "support/FakeBackend.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tessaly::test::ui
{
// The seeded library: preset i is named "<word> <i>" with the words taking
// turns, so that each word names exactly a tenth of the presets.
struct SeededPresets
{
    static constexpr int count = 10000;
    static constexpr std::array<const char*, 10> words{"Pad",   "Bass", "Lead",  "Keys",  "Pluck",
                                                       "Drone", "Arp",  "Brass", "Choir", "Bell"};
    static constexpr int perWord = count / static_cast<int>(words.size());
    static constexpr const char* packUuid = "0f000000-0000-4000-8000-000000000001";

    static std::string uuidOf(int i)
    {
        return juce::String::formatted("0f100000-0000-4000-8000-%012d", i).toStdString();
    }
    static std::string nameOf(int i)
    {
        return std::string(words[static_cast<size_t>(i) % words.size()]) + " " + std::to_string(i);
    }

    // Built once per test process; each test writes them into its own database.
    static const std::vector<QXVDBPreset>& records()
    {
        static const std::vector<QXVDBPreset> all = []
        {
            std::vector<QXVDBPreset> made;
            made.reserve(count);
            for (int i = 0; i < count; ++i)
            {
                QXVDBPreset preset;
                preset.uuid = uuidOf(i);
                preset.pack_id = packUuid;
                preset.name = nameOf(i);
                preset.display_name = preset.name;
                preset.factory = true;
                preset.downloaded = true;
                made.push_back(std::move(preset));
            }
            return made;
        }();
        return all;
    }

    // Writes the pack and the presets through the database layer in one transaction.
    static void writeInto(TessalyAudioProcessor& processor)
    {
        auto& access = processor.getDatabaseManager()->getAccess();
        QXVDBPresetPack pack;
        pack.uuid = packUuid;
        pack.name = "Seeded Pack";
        pack.factory = true;
        const auto written = access.safeOperation(
            [&]
            {
                QXVDbTransaction transaction(access.storage(), QXVTransactionMode::immediate);
                access.storage().replace(pack);
                access.storage().replaceRange(records());
                transaction.commit();
                return true;
            });
        ASSERT_TRUE(written.value_or(false));
    }
};

// A preset item of a cloud search answer (files and pictures on a closed
// port, so that the downloads they ask for fail at once).
inline nlohmann::json cloudPresetItem(int index, const std::string& name)
{
    const std::string dead = "http://127.0.0.1:" + std::to_string(FakeBackend::closedPort());
    const nlohmann::json author = {{"id", "0e000000-0000-4000-8000-000000000001"},
                                   {"name", "Orla Venn"},
                                   {"primaryImageEtag", "\"author-1\""},
                                   {"primaryImageUrl", dead + "/author.png"}};
    const nlohmann::json pack = {{"id", "0d000000-0000-4000-8000-000000000001"},
                                 {"name", "Night Drive"},
                                 {"tagline", "Long pads"},
                                 {"description", "Pads for the night"},
                                 {"defaultContent", false},
                                 {"primaryImageEtag", "\"pack-1\""},
                                 {"primaryImageUrl", dead + "/pack.png"},
                                 {"recentlyPublished", false},
                                 {"recentlyUpdated", false},
                                 {"credited", false},
                                 {"favorited", false},
                                 {"contentCount", 12},
                                 {"tags", nlohmann::json::array()},
                                 {"harlunePresetPackAuthor", author}};
    return {{"id", juce::String::formatted("0c000000-0000-4000-8000-%012d", index).toStdString()},
            {"name", name},
            {"displayName", name},
            {"thumbnailLevels", {0.5, 0.25}},
            {"recentlyPublished", false},
            {"credited", false},
            {"favorited", false},
            {"tags", nlohmann::json::array()},
            {"harlunePresetPack", pack},
            {"keyRoot", 2},
            {"keyMode", 1},
            {"bpm", 120},
            {"fileEtag", "\"file-1\""},
            {"demoEtag", "\"demo-1\""},
            {"presetFileDownload", dead + "/preset.xml"},
            {"demoDownload", dead + "/demo.mp3"}};
}

// A cloud preset page of n items named "<prefix> i".
inline FakeAnswer cloudPresetPage(int n, int totalPages, const std::string& prefix, int page = 1)
{
    auto collection = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        collection.push_back(cloudPresetItem((page - 1) * n + i, prefix + " " + std::to_string(i)));
    return FakeAnswer::json(FakeBackend::searchAnswer(collection, totalPages, n * totalPages,
                                                      nlohmann::json::array(), "harlunePresets"));
}

// What an open editor hangs on the processor that a closed one must not
// leave: bus registrations by name.
struct ProcessorAttachments
{
    std::vector<int> registrations;

    static ProcessorAttachments of(TessalyAudioProcessor& processor)
    {
        ProcessorAttachments a;
        auto* bus = dynamic_cast<QXVMessageManager*>(processor.getMessageManager());
        for (const char* name : QXVMessageNames::allFixedNames)
            a.registrations.push_back(bus != nullptr ? bus->getNumRegistrations(name) : 0);
        return a;
    }
    // The names whose registrations differ, for the failure message.
    static juce::String differences(const ProcessorAttachments& a, const ProcessorAttachments& b)
    {
        juce::StringArray names;
        for (size_t i = 0; i < a.registrations.size() && i < b.registrations.size(); ++i)
            if (a.registrations[i] != b.registrations[i])
                names.add(juce::String(QXVMessageNames::allFixedNames[i]) + " " +
                          juce::String(a.registrations[i]) + " -> " + juce::String(b.registrations[i]));
        return names.joinIntoString("; ");
    }
    bool operator==(const ProcessorAttachments& o) const { return registrations == o.registrations; }
};

// The processor's preview node (module 173).
inline QXVAudioPreviewNode& previewNodeOf(TessalyAudioProcessor& processor)
{
    return *dynamic_cast<QXVAudioPreviewNode*>(processor.getGraph()->getNode(173));
}

// A stereo 440 Hz tone at half scale, for the preview node to play.
inline juce::AudioBuffer<float> previewTone(double seconds, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio(2, static_cast<int>(seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(
                c, i,
                0.5f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 440.0 * i / rate)));
    return audio;
}

// The title a browser list shows in a row: a row's title, the final
// row's text, "?" for another row, "" for a row out of view.
inline juce::String shownRowTitle(QXVListBox& box, int row)
{
    auto* component = box.getComponentForRowIfOnscreen(row);
    if (component == nullptr)
        return {};
    if (dynamic_cast<QXVFinalRowComponent*>(component->getCustomComponent()) != nullptr)
        return QXVFinalRowComponent::text;
    if (auto* titled = dynamic_cast<QXVTitledRow*>(component->getCustomComponent()))
        return titled->getRowTitle();
    return "?";
}

// One plug-in instance with 10,000 presets in its database, the fake
// back-end as its back-end and the project set to open on the Explore
// page's presets tab, content list shown.
class ExploreRig
{
public:
    ExploreRig()
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
        fake.acceptEvents();
        auto tree = session();
        tree.setProperty(viewKeys().SELECTED_PANEL_ID, 2, nullptr);
        tree.setProperty(BROWSER_VIEW_TAB_CLICKED(), 2, nullptr);
        tree.setProperty(juce::Identifier("BROWSER_IN_PACK_VIEW_2"), false, nullptr);
        SeededPresets::writeInto(*instance.processor);
    }

    TessalyAudioProcessor& processor() { return *instance.processor; }
    juce::ValueTree session() { return instance.processor->getSessionInfo()->tree; }
    QXVBackendContentManager& content()
    {
        return *dynamic_cast<QXVBackendContentManager*>(instance.processor->getBackendContentManager());
    }
    QXVBrowserSearch<QXVDBPreset>& presetSearch() { return *content().getBrowserSearch<QXVDBPreset>(); }

    // Opens the editor; its Explore page shows the presets.
    QXVTessalyMainView& open()
    {
        auto& main = *instance.openEditor().getMainView();
        main.getActionableIssueView().setVisible(false); // a queued notice would cover the page
        EXPECT_TRUE(dispatchUntil(
            [&]
            {
                return main.getBrowserView().getPresetsView().isShowing() ||
                       main.getBrowserView().getPresetsView().isVisible();
            },
            3000));
        return main;
    }
    QXVContentView<QXVDBPreset>& presetsView()
    {
        return instance.editor->getMainView()->getBrowserView().getPresetsView();
    }
    QXVContentListBox<QXVDBPreset>& presetList() { return presetsView().getContentList(); }

    // The back-end answers its health check so and the mode is decided;
    // unavailable: every exchange answers 503 (local mode, and no later
    // answer of the fake reports a connection).
    void connect(FakeBackend::Health health)
    {
        fake.setHealth(health);
        if (health == FakeBackend::Health::unavailable)
            fake.setFallback(FakeAnswer::withStatus(503));
        content().enterCloudMode();
        ASSERT_TRUE(dispatchUntil(
            [&] {
                return processor().getRequestManager()->isConnectionStateKnown() &&
                       content().isCloudModeResolved();
            },
            5000));
    }

    // Until no search runs and the list shows its results.
    bool settleSearches(int timeoutMs = 5000)
    {
        return dispatchUntil([&] { return !content().isAnySearchBusy() && presetList().isVisible(); },
                             timeoutMs);
    }

    // Until the thread pools run no job (searches, requests, loads).
    bool drainJobs(int timeoutMs = 5000)
    {
        return dispatchUntil([&] { return processor().getThreadPoolManager()->getNumJobs() == 0; },
                             timeoutMs);
    }

    // The titles the list's records carry.
    std::vector<std::string> listedNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : presetList().records)
            names.push_back(entry.record.name);
        return names;
    }

    // The title shown in a row of the preset list, or "" when it is out of view.
    juce::String rowText(int row) { return shownRowTitle(presetList().getListBox(), row); }

    ScopedTestFolders folders;
    FakeBackend fake;
    Instance instance;
};

// Whether every name holds the word as a whole word at its start ("Pad 10").
inline bool allNamed(const std::vector<std::string>& names, const std::string& word)
{
    for (const auto& name : names)
        if (name.rfind(word + " ", 0) != 0)
            return false;
    return true;
}
} // namespace tessaly::test::ui
