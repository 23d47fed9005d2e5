/*
 * Builds browser components in fixed states and arranges them on captioned sheets. The derived
 * sheets do all their work in their constructors: they put a component into its state, hand it to
 * place(), which takes ownership and records the caption, and call fitToContent() last, once
 * everything has its bounds. Some states are set on the component itself, others are written into
 * the processor's search or session data before the component is built, so those writes outlast
 * the sheet.
 */
#include "BrowserSheets.h"

#include "GallerySheets.h"
#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVEditorConstants.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "support/DrilldownTags.h"
#include "ui/browser/QXVBrowserSearchControls.h"
#include "ui/browser/QXVBrowserTabBar.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;

using tessaly::test::drilldownTag;

// Fills the processor's own search object for T with a query and tags, then builds a bar that
// refreshes from it. One template serves content and packs; QXVSearchKind<T>::isPack decides at
// compile time which query is made.
template <typename T> std::unique_ptr<juce::Component> filledBar(QXVProcessorInterface* processor)
{
    auto* search = processor->getBackendContentManager()->getBrowserSearch<T>();
    QXVBackendSearchQueryData query;
    query.isPackSearch = QXVSearchKind<T>::isPack;
    query.totalCount = 240;
    const auto names = QXVSearchControlsKind<T>::categoryNames();
    if constexpr (QXVSearchKind<T>::isPack)
    {
        query.textSearch = "analog";
        query.favoritesOnly = true;
    }
    else
    {
        query.textSearch = "warm";
        query.selectedTags = {names[1], "Dark"};
        query.downloadedOnly = true;
    }
    search->setQuery(query, false);
    {
        // Held only while the tags are replaced; the inner block ends before the bar is built, so
        // refreshFromSearch runs without this function holding the lock.
        const std::lock_guard<std::recursive_mutex> guard(search->results.resultsLock);
        const auto first = QXVSearchKind<T>::isPack ? juce::String("Vintage") : names[1];
        // The third argument is true for just the two tags that the content query lists in
        // selectedTags. The pack query selects none, so there it is false throughout.
        search->results.drilldownTags = {drilldownTag(first.toRawUTF8(), 80, !QXVSearchKind<T>::isPack),
                                         drilldownTag("Dark", 64, !QXVSearchKind<T>::isPack),
                                         drilldownTag("Bright", 51, false),
                                         drilldownTag("Evolving", 37, false),
                                         drilldownTag("Cinematic", 23, false),
                                         drilldownTag("Analog", 240, false),
                                         drilldownTag("Airy", 12, false),
                                         drilldownTag("Metallic", 7, false)};
    }
    auto bar = std::make_unique<QXVBrowserSearchControls<T>>(processor);
    bar->setSize(978, 619);
    // The tags were written directly into the results, so the bar is refreshed explicitly once
    // they are in place and it has its size.
    bar->refreshFromSearch();
    return bar;
}
} // namespace

CaptionedSheet::~CaptionedSheet()
{
    // Destroys the parts from last to first, an order that the vector's own destructor does not
    // promise, and does so while the sheet is still a whole Component that they can detach from.
    while (!parts.empty())
        parts.pop_back();
}

void CaptionedSheet::place(std::unique_ptr<juce::Component> component, const juce::String& caption, int x,
                           int y, int w, int h)
{
    // The caption takes the 16 pixels at y and the component starts below it, so a cell is h + 16
    // high. Callers add captionHeight to their row step for this reason.
    captions.emplace_back(caption, juce::Rectangle<int>(x, y, w, captionHeight));
    component->setBounds(x, y + captionHeight, w, h);
    addAndMakeVisible(*component);
    parts.push_back(std::move(component));
}

void CaptionedSheet::fitToContent()
{
    // Starts empty, and a union with an empty rectangle yields the other one, so the origin is not
    // pulled in. Captions need no counting, as each sits above its part at the same width.
    juce::Rectangle<int> all;
    for (auto& part : parts)
        all = all.getUnion(part->getBounds());
    // The right and bottom margins match the left and top ones that callers start from. One 978 x
    // 619 bar at (16, 16) ends at 994 and 651, which makes a sheet of 1010 x 667.
    setSize(all.getRight() + margin, all.getBottom() + margin);
}

void CaptionedSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    for (const auto& [text, area] : captions)
        g.drawText(text, area, juce::Justification::centredLeft, true);
}

SearchControlsSheet::SearchControlsSheet(QXVProcessorInterface* processor, int kind, bool pack)
{
    std::unique_ptr<juce::Component> bar;
    // The content type is a template argument, so the run-time kind and pack flag choose among six
    // instantiations here.
    if (kind == 2)
        bar = pack ? filledBar<QXVDBPresetPack>(processor) : filledBar<QXVDBPreset>(processor);
    else if (kind == 1)
        bar = pack ? filledBar<QXVDBWavetablePack>(processor) : filledBar<QXVDBWavetable>(processor);
    else
        bar = pack ? filledBar<QXVDBSamplePack>(processor) : filledBar<QXVDBSample>(processor);
    // The order follows the kind numbers: kind 1 with pack set reads "wavetables packs".
    const char* kinds[] = {"sounds", "wavetables", "presets"};
    place(std::move(bar), juce::String(kinds[juce::jlimit(0, 2, kind)]) + (pack ? " packs" : ""), margin,
          margin, 978, 619);
    fitToContent();
}

BrowserTabSheet::BrowserTabSheet(QXVProcessorInterface* processor)
{
    int y = margin;
    const char* names[] = {"sounds", "wavetables", "presets"};
    for (int selected = 0; selected < 3; ++selected)
    {
        auto bar = std::make_unique<QXVBrowserTabBar>(processor);
        for (int i = 0; i < 3; ++i)
        {
            // Every tab is set explicitly, so exactly one is on, and without notification no click
            // handler runs.
            bar->getTab(i).getButton().setToggleState(i == selected, juce::dontSendNotification);
            const float levels[] = {-60.0f, -18.0f, 6.0f};
            // The second channel sits 6 dB under the first: the middle tab gets -18 and -24 dB.
            bar->getTab(i).getMeter()->getLevels().levelDb = {levels[i], levels[i] - 6.0f};
        }
        place(std::move(bar), juce::String(names[selected]) + " selected; meters at -60, -18 and +6 dB",
              margin, y, 472, 34);
        // One row takes 34 + 16 + 16 = 66 pixels, so the bars start at 16, 82 and 148 and the
        // disabled one at 214.
        y += 34 + captionHeight + margin;
    }
    auto disabled = std::make_unique<QXVBrowserTabBar>(processor);
    disabled->setEnabled(false);
    place(std::move(disabled), "disabled", margin, y, 472, 34);
    fitToContent();
}

BrowserWidgetSheet::BrowserWidgetSheet(QXVProcessorInterface* processor)
{
    int y = margin;
    auto empty = std::make_unique<QXVBrowserTextBar>(processor, "Search presets...");
    place(std::move(empty), "search field, empty", margin, y, 210, 24);
    auto withText = std::make_unique<QXVBrowserTextBar>(processor, "Search presets...");
    withText->getEditor().setText("warm pad", false);
    // Shown explicitly here, alongside the text, so the picture does not depend on a text-change
    // callback.
    withText->getClearButton().setVisible(true);
    place(std::move(withText), "search field, with text", margin + 240, y, 210, 24);
    y += 24 + captionHeight + margin;

    const std::pair<juce::StringArray, const char*> sets[] = {
        {presetCategoryNames(), "preset categories"},
        {wavetableCategoryNames(), "wavetable categories"},
        {sampleCategoryNames(), "sound categories"}};
    int x = margin;
    for (const auto& [names, caption] : sets)
    {
        auto categories = std::make_unique<QXVBrowserCategories>(processor, names, false);
        categories->buttons[1]->setToggleState(true, juce::dontSendNotification);
        place(std::move(categories), caption, x, y, 227, 190);
        // The sets start at 16, 259 and 502, which leaves x at 745 for the pack set after the
        // loop.
        x += 227 + margin;
    }
    auto packs =
        std::make_unique<QXVBrowserCategories>(processor, juce::StringArray{"User", "Favorites"}, true);
    packs->buttons[1]->setToggleState(true, juce::dontSendNotification);
    place(std::move(packs), "pack categories", x, y, 228, 224);
    // The row advances by the pack set's 224, the tallest in it, and not by the 190 of the others.
    y += 224 + captionHeight + margin;

    auto tags = std::make_unique<QXVBrowserTags>(processor, 2);
    // The strip has a size of 202 x 255 while it is filled; place() then cuts it to 120 high.
    tags->setSize(202, 255);
    QXVBackendSearchQueryData query;
    query.totalCount = 120;
    tags->updateFromSearchState({drilldownTag("Warm", 120, false), drilldownTag("Dark", 40, false),
                                 drilldownTag("Bright", 120, true), drilldownTag("Evolving", 7, false),
                                 drilldownTag("Airy", 3, true)},
                                query);
    // The caption names this row, so the index must follow if the tags above are reordered: Bright
    // is the third one passed in.
    tags->rows[2]->setState(juce::Button::buttonOver);
    place(std::move(tags), "tag strip (Bright hovered)", margin, y, 202, 120);

    auto session = processor->getSessionInfo()->tree;
    const double levels[] = {-30.0, -6.0, 0.0};
    for (int i = 0; i < 3; ++i)
    {
        // Each level is written before its slider is constructed. The last one, 0 dB, stays in the
        // session tree afterwards.
        session.setProperty(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB, levels[i], nullptr);
        auto slider = std::make_unique<QXVBrowserVolumeSlider>(processor);
        // The sliders stand beside the tag strip, 8 + 16 + 16 = 40 pixels apart.
        place(std::move(slider), "volume " + juce::String(levels[i], 0) + " dB", margin + 240,
              y + i * (8 + captionHeight + margin), 138, 8);
    }
    fitToContent();
}
} // namespace tessaly::gallery
