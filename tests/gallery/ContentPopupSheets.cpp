/*
 * Builds a sheet of content pickers with one row each for presets, wavetables and samples, and in
 * each row one closed and two open pickers. The constructor runs addPickers() once per kind, which
 * seeds the processor's database if asked, then creates each picker, opens or steps it and pumps
 * the message loop until its refresh ends. That pumping ties construction to the message thread.
 * paint() draws only what lies behind and above the pickers, from the rectangles that addPickers()
 * recorded; the pickers are child components and paint themselves on top.
 */
#include "ContentPopupSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVContentPopupBase.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 18;
constexpr juce::uint32 cellColour = 0xff3a4050;

const char* const packNames[] = {"Glass Rooms", "Night Ferry", "Copper Field", "Low Tide"};
const char* const recordNames[] = {"Warm Pad",    "Tape Keys",  "Dust Bells",   "Hollow Bass",
                                   "Glass Pluck", "Slow Choir", "Rubber Lead",  "Air Drone",
                                   "Metal Sweep", "Soft Arp",   "Broken Organ", "Night Strings",
                                   "Amber Hum",   "Cold Brass", "Drift"};

// A picker whose loaded record is a field.
template <typename T> class GalleryPicker : public QXVContentPopupBase<T>
{
public:
    explicit GalleryPicker(QXVProcessorInterface* processor) : QXVContentPopupBase<T>(processor) {}
    T getLoadedContent() override { return loaded; }
    bool loadContent(const T& record) override
    {
        // Loading goes no further than this field, which getLoadedContent() then reports back to
        // the base class.
        loaded = record;
        return true;
    }
    std::vector<std::string> getTagCategoryTypes(int) override { return {}; }
    T loaded;
};

// Writes four packs and fifteen records under fixed ids. Records go round the packs by i % 4, so
// packs 0 to 2 get four each and pack 3 gets three (records 3, 7 and 11). Pack 3 and its records
// are the ones not marked as factory content, and the two conditions have to stay in step.
template <typename T> void seed(QXVProcessorInterface* processor)
{
    auto& storage = processor->getDatabaseManager()->getAccess().storage();
    for (int p = 0; p < 4; ++p)
    {
        typename QXVContentKind<T>::Pack pack;
        pack.uuid = "gallery-pack-" + std::to_string(p);
        pack.name = packNames[p];
        pack.author_id = "72726a5a-ed38-0000-0000-000000000000";
        pack.factory = p != 3;
        pack.default_content = p == 0;
        storage.replace(pack);
    }
    for (int i = 0; i < 15; ++i)
    {
        T record;
        record.uuid = "gallery-" + record.taggable_type + "-" + std::to_string(i);
        record.pack_id = "gallery-pack-" + std::to_string(i % 4);
        record.name = recordNames[i];
        record.display_name = recordNames[i];
        record.factory = i % 4 != 3;
        record.downloaded = true;
        storage.replace(record);
    }
}

// Adds one row of three pickers and hands back their captions and cells. Seeding comes first
// because the pickers read the database when they refresh.
template <typename T>
void addPickers(QXVProcessorInterface* processor, bool populated, int row, ContentPopupSheet& sheet,
                std::vector<std::unique_ptr<juce::Component>>& pickers,
                std::vector<std::pair<juce::String, juce::Rectangle<int>>>& captions,
                std::vector<juce::Rectangle<int>>& cells)
{
    if (populated)
        seed<T>(processor);
    const auto kindWord = QXVContentPopupBase<T>::getContentKindWord(T().taggable_type);
    const juce::Rectangle<int> sizes[] = {{340, 23}, {340, 407}, {666, 614}};
    int x = margin;
    // Each row takes 614 + 18 + 16 = 648 pixels, the tallest picker with its caption and gap, so
    // the rows start at 34, 682 and 1330.
    const int y = margin + captionHeight + row * (614 + captionHeight + margin);
    for (int column = 0; column < 3; ++column)
    {
        auto picker = std::make_unique<GalleryPicker<T>>(processor);
        // The column number keeps the prefixes of the three pickers of one kind apart, as they
        // share a processor.
        picker->stateKeyPrefix = "GALLERY_" + kindWord.toUpperCase() + "_" + juce::String(column);
        const juce::Rectangle<int> area(x, y, sizes[column].getWidth(), sizes[column].getHeight());
        // Both rectangles are in place before setBrowserOpen() is called below. In column 0 they
        // are equal, since that area is itself 23 high.
        picker->closedBounds = area.withHeight(23);
        picker->openBounds = area;
        picker->setBounds(picker->closedBounds);
        sheet.addAndMakeVisible(*picker);
        if (column > 0)
        {
            picker->setBrowserOpen(true);
            // The result is not looked at, so after a timeout the list may still be short; the row
            // count is checked before rows[1] is read.
            tessaly::test::dispatchUntil([&] { return !picker->isRefreshRunning(); }, 5000);
            if (picker->listModel.getNumRows() > 1)
            {
                picker->selectContent(picker->listModel.rows[1], false);
                picker->listModel.listBox.updateContent();
            }
        }
        else if (populated)
        {
            // The closed picker has no visible list to pick from, so it gets its record by
            // stepping on from the empty one it starts with.
            picker->stepSelection(+1);
            tessaly::test::dispatchUntil([&] { return !picker->isRefreshRunning(); }, 5000);
        }
        captions.emplace_back(
            kindWord + (column == 0 ? ", closed" : ", open ") +
                (column == 0 ? juce::String()
                             : juce::String(area.getWidth()) + " x " + juce::String(area.getHeight())),
            area.withY(area.getY() - captionHeight).withHeight(captionHeight));
        cells.push_back(area);
        pickers.push_back(std::move(picker));
        x += sizes[column].getWidth() + margin;
    }
}
} // namespace

ContentPopupSheet::ContentPopupSheet(QXVProcessorInterface* processor, bool populated)
{
    addPickers<QXVDBPreset>(processor, populated, 0, *this, pickers, captions, cells);
    addPickers<QXVDBWavetable>(processor, populated, 1, *this, pickers, captions, cells);
    addPickers<QXVDBSample>(processor, populated, 2, *this, pickers, captions, cells);
    tessaly::test::runMessageLoopFor(20);
    // The width adds up to 1410 and the height to 16 + 3 * 648 = 1960, which leaves a margin of 16
    // below the last row.
    setSize(margin + 340 + margin + 340 + margin + 666 + margin, margin + 3 * (614 + captionHeight + margin));
}

ContentPopupSheet::~ContentPopupSheet() = default;

void ContentPopupSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(cellColour));
    for (const auto& cell : cells)
        g.fillRect(cell);
    g.setColour(juce::Colour(0xffa6aec0));
    g.setFont(QXVFonts::inter12());
    for (const auto& [caption, area] : captions)
        g.drawText(caption, area, juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
