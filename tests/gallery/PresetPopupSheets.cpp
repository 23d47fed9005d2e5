/*
 * Fills a database with made-up packs, presets and tags, and shows the real preset popup and its
 * search bar on plain sheets. Seeding comes first, since an open popup loads its content from the
 * processor it is given. Those loads finish on the message loop, so the sheets run the loop inside
 * their constructors and are ready to render once built. Both sheets borrow the processor, which
 * must outlive them.
 */
#include "PresetPopupSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVTessalyPresetPopup.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;

// Index 15, "Default", is treated specially when seeding. The seeding loops use the literal counts
// 20 and 5, which must match this array and the categories below.
const char* const presetNames[] = {
    "Warm Pad",  "Tape Keys",   "Dust Bells",  "Hollow Bass",  "Glass Pluck",   "Slow Choir", "Rubber Lead",
    "Air Drone", "Metal Sweep", "Soft Arp",    "Broken Organ", "Night Strings", "Amber Hum",  "Cold Brass",
    "Drift",     "Default",     "Velvet Lead", "Thin Air",     "Rain Glass",    "Low Sun"};
const char* const categories[] = {"Pad", "Keys", "Bells", "Bass", "Pluck"};

void writePicture(const juce::File& file)
{
    juce::Image image(juce::Image::ARGB, 173, 173, true);
    {
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff8d7aff), 0.0f, 0.0f, juce::Colour(0xff2a6f8a),
                                               173.0f, 173.0f, false));
        g.fillAll();
        g.setColour(juce::Colour(0x66f2f2f5));
        // Six shrinking circles, from 90 across down to 40. Their centres stay at y = 85 and step
        // 3 pixels to the right each time, from x = 75 to x = 90.
        for (int i = 0; i < 6; ++i)
            g.drawEllipse(30.0f + 8.0f * i, 40.0f + 5.0f * i, 90.0f - 10.0f * i, 90.0f - 10.0f * i, 2.0f);
    }
    file.getParentDirectory().createDirectory();
    // juce::FileOutputStream appends to an existing file, so a leftover picture has to go first.
    // It does not create folders either, hence the line above.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

void waitForPopup(QXVTessalyPresetPopup& popup)
{
    // The result is ignored: if the limit runs out, the sheet is rendered with whatever has
    // loaded. The short run afterwards lets messages that are still queued arrive.
    tessaly::test::dispatchUntil(
        [&] { return !popup.isRefreshRunning() && !popup.getPackCards().isRefreshPending(); }, 10000);
    tessaly::test::runMessageLoopFor(20);
}
} // namespace

void seedPresetPopup(QXVProcessorInterface* processor)
{
    auto& storage = processor->getDatabaseManager()->getAccess().storage();
    struct PackSeed
    {
        const char* uuid;
        const char* name;
        bool factory, defaultContent;
        const char* author;
    };
    // The order matters, because presets pick their pack by index: 0 to 2 are factory packs and 3
    // is the user's.
    const PackSeed packs[] = {
        {"gallery-pack-0", "Factory Library", true, true, QXVTessalyPresetPopup::expansionAuthorId},
        {"gallery-pack-1", "Night Ferry", true, false, QXVTessalyPresetPopup::expansionAuthorId},
        {"gallery-pack-2", "Copper Field", true, false, "b1f0c2aa-0000-4000-8000-000000000002"},
        {"gallery-pack-3", "My Sketches", false, false, ""},
    };
    for (const auto& seed : packs)
    {
        QXVDBPresetPack pack;
        pack.uuid = seed.uuid;
        pack.name = seed.name;
        pack.factory = seed.factory;
        pack.default_content = seed.defaultContent;
        pack.author_id = seed.author;
        storage.replace(pack);
    }
    // The tag ids are built the same way in the tagging below, which is what links a preset to its
    // category.
    for (int c = 0; c < 5; ++c)
        storage.replace(QXVDBTag{"gallery-tag-" + std::to_string(c), categories[c],
                                 QXVTessalyPresetPopup::instrumentCategoryKey});
    for (int i = 0; i < 20; ++i)
    {
        QXVDBPreset record;
        record.uuid = juce::String::formatted("6a1e0000-0000-4000-8000-%012d", i).toStdString();
        // "Default" (the row that stands for no loaded preset) lies in the factory library.
        const bool isDefault = std::string(presetNames[i]) == "Default";
        // Presets are dealt out to the packs in turn. "Default" has index 15, and 15 % 4 = 3 would
        // put it in the user pack, so both its pack and its factory flag are forced.
        record.pack_id = packs[isDefault ? 0 : i % 4].uuid;
        record.name = record.display_name = presetNames[i];
        record.factory = isDefault || i % 4 != 3;
        record.downloaded = true;
        storage.replace(record);
        storage.replace(QXVDBTagging{"gallery-tag-" + std::to_string(i % 5), record.uuid, "preset"});
    }
    // The cards' two back-end packs, the newer with a picture.
    QXVDBPresetPack glass;
    glass.uuid = "6a1e0000-0000-4000-8000-00000000c001";
    glass.name = "Glass Rooms";
    glass.factory = true;
    glass.recently_published = true;
    glass.author_id = QXVTessalyPresetPopup::expansionAuthorId;
    storage.replace(glass);
    // Copied from glass to keep its factory flag and author. The id, the name and both recent
    // flags must then be changed, or the two packs would not differ.
    QXVDBPresetPack tide = glass;
    tide.uuid = "6a1e0000-0000-4000-8000-00000000c002";
    tide.name = "Low Tide";
    tide.recently_published = false;
    tide.recently_updated = true;
    storage.replace(tide);
    writePicture(processor->getBackendContentManager()->getPresetPackImageFile(juce::String(glass.uuid)));
}

PresetPopupSheet::PresetPopupSheet(QXVProcessorInterface* processor, int page, bool open, bool hoverCard)
{
    popup = std::make_unique<QXVTessalyPresetPopup>(processor);
    popup->setName("PRESETS_POPUP");
    popup->stateKeyPrefix = "PRESETS_POPUP";
    popup->openBounds = {0, 0, 666, 658};
    popup->closedBounds = {0, 0, 666, 36};
    popup->setBounds(popup->closedBounds);
    addAndMakeVisible(*popup);
    popup->updateSelectorText();
    popup->setTopLeftPosition(margin, margin);
    const QXVMessage view{QXVMessageNames::SHOW_VIEW, page, {}, {}, {}};
    // Handed over directly instead of being posted, so the page is set before the next line runs.
    popup->handleMessage(&view);
    if (open)
    {
        popup->setBrowserOpen(true);
        // openBounds starts at 0, 0, so the margin is applied again after opening.
        popup->setTopLeftPosition(margin, margin);
        waitForPopup(*popup);
        // Set after the wait, when the cards are no longer refreshing.
        popup->getPackCards().getLeftCard().setHoverOverride(hoverCard);
        popup->getPackCards().getRightCard().setHoverOverride(false);
    }
    // Comes last because it follows the popup's current size: the closed strip of 666 by 36 gives
    // a sheet of 698 by 68.
    setSize(popup->getWidth() + 2 * margin, popup->getHeight() + 2 * margin);
}

PresetPopupSheet::~PresetPopupSheet() = default;

void PresetPopupSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282c33));
}

PresetSearchBarSheet::PresetSearchBarSheet(QXVProcessorInterface* processor)
{
    empty = std::make_unique<QXVTessalyPresetPopupSearchBar>(processor, "Search presets");
    typed = std::make_unique<QXVTessalyPresetPopupSearchBar>(processor, "Search presets");
    empty->setBounds(margin, margin, 201, 30);
    typed->setBounds(margin, margin + 30 + margin, 201, 30);
    // The second argument asks for a change notification, and running the message loop gives it
    // time to arrive before the bar is rendered.
    typed->getEditor().setText("glass pad", true);
    tessaly::test::runMessageLoopFor(20);
    addAndMakeVisible(*empty);
    addAndMakeVisible(*typed);
    setSize(201 + 2 * margin, 2 * 30 + 3 * margin);
}

PresetSearchBarSheet::~PresetSearchBarSheet() = default;

void PresetSearchBarSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff4e5765));
}
} // namespace tessaly::gallery
