#include "FloatingPanelsSheets.h"
#include "GalleryRender.h"
#include "LinkTree.h"
#include "PresetPopupSheets.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVContentView.h"

#include <unistd.h>

// The factory library the build generated, installed and indexed as on a
// fresh machine: its packs in the open preset popup, the Explore page's
// preset and sample packs and samples at the window's default size, and the
// save sheet over a loaded factory preset (its tags chosen).
namespace
{
// The library in the support folder before the instance starts.
struct InstalledLibrary
{
    tessaly::test::ScopedTestFolders folders;
    bool installed = tessaly::linkTree(juce::File(TESSALY_FACTORY_LIBRARY_DIR),
                                       folders.productFolder().getChildFile("Factory"));
    TessalyAudioProcessor processor;
};

constexpr int margin = 16;

// One content view of the Explore page at its size in the default window.
class ExploreSheet : public juce::Component
{
public:
    template <typename T>
    static std::unique_ptr<ExploreSheet> make(QXVProcessorInterface* processor, bool packs)
    {
        using Pack = typename QXVContentKind<T>::Pack;
        processor->getSessionInfo()->tree.setProperty(
            QXVMessageNames::browserInPackView(QXVContentKind<T>::family), packs, nullptr);
        auto sheet = std::make_unique<ExploreSheet>();
        sheet->view = std::make_unique<QXVContentView<T>>(processor);
        sheet->view->setBounds(margin, margin, 994, 635);
        sheet->addAndMakeVisible(*sheet->view);
        sheet->setSize(994 + 2 * margin, 635 + 2 * margin);
        auto* search = browserSearchOf<T>(processor);
        auto* packSearch = browserSearchOf<Pack>(processor);
        search->searchIfDirty();
        packSearch->searchIfDirty();
        tessaly::test::dispatchUntil(
            [&]
            {
                return !search->isSearching && !packSearch->isSearching &&
                       processor->getThreadPoolManager()->getNumJobs() == 0;
            },
            10000);
        tessaly::test::runMessageLoopFor(100);
        return sheet;
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff282c33)); }

private:
    std::unique_ptr<juce::Component> view;
};
} // namespace

TEST(Gallery, FactoryLibrary)
{
    InstalledLibrary instance;
    ASSERT_TRUE(instance.installed);
    auto* processor = &instance.processor;
    ASSERT_TRUE(tessaly::test::dispatchUntil(
        [&] { return processor->getThreadPoolManager()->getNumJobs() == 0; }, 20000));
    // No back-end: one unanswered health check decides the mode (local).
    QXVPingTestRequest ping(processor);
    processor->getRequestManager()->onRequestFinished(
        ping, QXVRequestResponse(QXVRequestStatus::NetworkFailure, std::nullopt, std::nullopt));
    tessaly::test::runMessageLoopFor(20);

    {
        tessaly::gallery::PresetPopupSheet sheet(processor, 0, true, false);
        renderSheet(sheet, "factory library preset popup");
    }
    renderSheet(*ExploreSheet::make<QXVDBPreset>(processor, true), "factory library explore preset packs");
    renderSheet(*ExploreSheet::make<QXVDBSample>(processor, true), "factory library explore sample packs");
    renderSheet(*ExploreSheet::make<QXVDBSample>(processor, false), "factory library explore samples");

    auto& records = *processor->getDatabaseManager()->getRecords();
    const auto found = records.getAccess()->getAll<QXVDBPreset>("WHERE {T}.name = ? AND {T}.factory = 1"_sql,
                                                                {std::string("Glass Horizon")});
    ASSERT_TRUE(found.has_value() && found->size() == 1);
    QXVDBPresetPack pack;
    ASSERT_TRUE(records.getRecord(found->front().pack_id, pack));
    processor->getPresetManager()->getPresetActions().loadDatabasePresetFile(found->front(), pack);
    tessaly::test::runMessageLoopFor(50);
    tessaly::gallery::FloatingPanelsSheet save(processor,
                                               tessaly::gallery::FloatingPanelsSheet::Panel::presetSaveView);
    renderSheet(save, "factory library save sheet");
}
