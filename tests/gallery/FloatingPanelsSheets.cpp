/*
 * Builds the whole main view and brings it to one panel state mostly as the program would, by
 * posting messages on the processor's bus and running the message loop so that they take effect.
 * The plain card is the exception: it is a component made here and laid over the view. The seeding
 * function supplies the tags and the loaded preset that the save view shows, so it has to run on
 * the same processor before that sheet is built.
 */
#include "FloatingPanelsSheets.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/shell/QXVTessalyMainView.h"

namespace tessaly::gallery
{
namespace
{
// A floating panel that shows the base's card.
class CardPanel : public QXVFloatingPanelBase
{
public:
    using QXVFloatingPanelBase::QXVFloatingPanelBase;
    // Centred across the 1100-wide view: 380 on the left, 340 of card, 380 on the right.
    juce::Rectangle<int> getPanelBounds() const override { return {380, 185, 340, 220}; }
    void paint(juce::Graphics& g) override { paintPanel(g); }
};

// The kind is appended to the prefix without a separator, so its spelling decides which tag type
// results.
QXVDBTag tag(const std::string& uuid, const std::string& name, const std::string& kind)
{
    QXVDBTag t;
    t.uuid = uuid;
    t.name = name;
    t.type = "Brenvikaudio::Content::Tag::HarlunePreset" + kind;
    return t;
}
} // namespace

void seedSaveViewContent(QXVProcessorInterface* processor)
{
    auto& records = *processor->getDatabaseManager()->getRecords();
    std::vector<QXVDBTag> tags{tag("g-lead", "Lead", "InstrumentCategory"),
                               tag("g-pad", "Pad", "InstrumentCategory"),
                               tag("g-keys", "Keys", "InstrumentCategory"),
                               tag("g-bass", "Bass", "InstrumentCategory"),
                               tag("g-fm", "FM", "InstrumentSubcategory"),
                               tag("g-stab", "Stab", "Articulation"),
                               tag("g-warm", "Warm", "Feel"),
                               tag("g-dark", "Dark", "Feel"),
                               tag("g-house", "House", "Genre"),
                               tag("g-lofi", "Lo-Fi", "Miscellaneous")};
    records.upsertRecords(tags);
    QXVDBPreset preset;
    preset.uuid = "gallery-loaded";
    preset.name = "Night Drive";
    preset.factory = false;
    records.upsertRecord(preset);
    // Links the preset to Pad and Warm by uuid; the other eight tags exist but stay unassigned, so
    // both states can be seen.
    records.upsertRecords(
        std::vector<QXVDBTagging>{{"g-pad", preset.uuid, "preset"}, {"g-warm", preset.uuid, "preset"}});
    // The folder must exist before the rescan for it to be found, and its name is the one given as
    // the preset's pack below.
    getPresetsFolder().getChildFile("Evening Pads").createDirectory();
    processor->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
    // A reference, so these writes change the manager's own record. No preset file is loaded; the
    // uid alone ties the record to the seeded row.
    auto& meta = processor->getPresetManager()->getPresetMeta();
    meta.uid = preset.uuid;
    meta.name = "Night Drive";
    meta.pack = "Evening Pads";
}

FloatingPanelsSheet::FloatingPanelsSheet(QXVProcessorInterface* processor, Panel panel)
{
    view = std::make_unique<QXVTessalyMainView>(processor);
    view->setBounds(0, 0, 1100, 720);
    addAndMakeVisible(*view);
    setSize(1100, 720);
    tessaly::test::runMessageLoopFor(50);
    // Hidden after the first run of the loop, when start-up messages have had time to arrive.
    view->getActionableIssueView().setVisible(false);
    auto* bus = processor->getMessageManager();
    bus->postMessage(QXVMessageNames::SHOW_VIEW, 0, {}, {}, {});
    tessaly::test::runMessageLoopFor(30);
    switch (panel)
    {
    case Panel::baseCard:
    {
        auto card = std::make_unique<CardPanel>(processor);
        card->setBounds(view->getLocalBounds());
        view->addAndMakeVisible(*card);
        // The view holds the card only as a child and does not own it; extra keeps it alive.
        extra = std::move(card);
        break;
    }
    case Panel::presetSaveView:
    {
        bus->postMessage(QXVMessageNames::SHOW_SAVE_PRESET_VIEW, {}, {}, {}, {});
        auto& save = view->getFloatingPresetView().getSaveView();
        // The tags come from a query that finishes later, so this waits for it, for 5000 ms at
        // most.
        tessaly::test::dispatchUntil([&] { return !save.isQueryPending(); }, 5000);
        tessaly::test::runMessageLoopFor(20);
        break;
    }
    case Panel::presetPicker:
        bus->postMessage(QXVMessageNames::SHOW_PRESET_BROWSER_VIEW, {}, {}, {}, {});
        tessaly::test::runMessageLoopFor(50);
        break;
    case Panel::createPack:
    case Panel::createPackNamed:
        bus->postMessage(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP, {}, {}, {}, {});
        // Both cases open the same dialog; only the typed name tells them apart.
        if (panel == Panel::createPackNamed)
            view->getCreateUserPackView().getPanel().getNameField().editor.setText("Evening Pads", false);
        tessaly::test::runMessageLoopFor(20);
        break;
    }
}

FloatingPanelsSheet::~FloatingPanelsSheet()
{
    // Detaches the card while both it and the view still exist. In the other panel cases extra is
    // null and this is skipped.
    if (extra != nullptr && view != nullptr)
        view->removeChildComponent(extra.get());
    extra.reset();
}
} // namespace tessaly::gallery
