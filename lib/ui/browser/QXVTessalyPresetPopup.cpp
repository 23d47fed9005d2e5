/*
 * Builds the preset popup on top of the shared content popup: a header strip with the loaded
 * preset's name and two arrows, and below it a panel with packs, presets, search, tags and pack
 * cards that shows while the popup is open. Choosing a preset only asks for a load; the header and
 * the selected row change when the load's message comes back. The name shown comes from the listed
 * rows, then from a remembered database lookup, and until that answers from the preset's own
 * metadata. The lookup runs as a pool job guarded by a token and by the uuid it was started for.
 * The base class creates and owns the controls that are styled and placed here.
 */
#include "ui/browser/QXVTessalyPresetPopup.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVUtf8.h"
#include "managers/backend/QXVBackendContent.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBS_PackBrowserRow.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int selectorWidth = 280;
constexpr int arrowWidth = 20;
constexpr QXVButtonLook::Look flatIconStyle = QXVButtonLook::FlatSVG;
constexpr QXVButtonLook::Look flatDualIconStyle = QXVButtonLook::FlatDualSVG;
constexpr QXVButtonLook::Look presetRowStyle = QXVButtonLook::PresetBrowserRow;
constexpr QXVButtonLook::Look packRowStyle = QXVButtonLook::PackBrowserRow;
constexpr QXVButtonLook::Look tagChoiceStyle = QXVButtonLook::TagChoicePresetPopup;
constexpr QXVShadowLook::Look panelShadowStyle = QXVShadowLook::ElevationBlack8;
constexpr float panelCorner = 8.0f;
constexpr float plateCorner = 15.0f;
constexpr int exploreView = QXVMainPage::Explore;
constexpr int presetsTab = 2;
// Used by the list's row height and by the button rectangles inside a row, which have to agree.
constexpr int rowHeight = 27;
constexpr int packRowHeight = 48;

constexpr juce::uint32 topFill = QXVPalette::presetPopup::topFill;
constexpr juce::uint32 bottomFill = QXVPalette::presetPopup::bottomFill;
constexpr juce::uint32 fieldFill = QXVPalette::presetPopup::fieldFill;
constexpr juce::uint32 lineColour = QXVPalette::presetPopup::line;
constexpr juce::uint32 outlineBottom = QXVPalette::presetPopup::outlineBottom;

const char* const defaultPresetName = "Default";
// The uid the preset manager's metadata carries when no stored preset is loaded; the header then
// shows the default name instead of looking one up.
const char* const noPresetUuid = "NA";

void setIconData(QXVSvg& icon, const char* data, int size)
{
    icon.setData(data, static_cast<size_t>(size));
}

void styleViewport(juce::Viewport& viewport)
{
    // Vertical bar and vertical scrolling, nothing horizontal. Together with auto-hide turned off
    // below, the bar stays in view even when the content fits.
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollBarThickness(4);
    auto& bar = viewport.getVerticalScrollBar();
    bar.setAutoHide(false);
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(QXVTessalyPresetPopup::brightColour));
    bar.setColour(juce::ScrollBar::thumbColourId, juce::Colour(lineColour));
}
} // namespace

QXVTessalyPresetPopup::QXVTessalyPresetPopup(QXVProcessorInterface* processorInterface)
    : QXVContentPopupBase<QXVDBPreset>(processorInterface), searchBar(processorInterface, "Search presets"),
      packCards(processorInterface)
{
    packShadowRenderer.setStyle(QXVShadowRenderer::noStyle);
    packShadowRenderer.setMargin(0, 0);
    // Set here because the limit belongs to this popup, while the tag menus are the base's.
    maxTagMenuItems = tagMenuLimit;

    if (auto* style = selectorButton->style.get())
        style->font = QXVFonts::inter14();
    // The two messages go out on closing as well as on opening, after the popup has changed its
    // state.
    selectorButton->onClick = [this]
    {
        setBrowserOpen(!isOpen);
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        {
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
            bus->postMessage(QXVMessageNames::HIDE_PRESET_SAVE_VIEW, {}, {}, {}, {});
        }
    };

    for (auto& button : tagButtons)
    {
        button->setStyle(tagChoiceStyle);
        if (button->getButtonText() != "Add tag")
            button->setButtonText("Add tag");
        button->repaint();
    }

    if (auto* style = getMoreButton->style.get())
    {
        style->font = QXVFonts::inter10();
        setIconData(style->icon, QXVBinaryData::explore_nav_icon_svg,
                    QXVBinaryData::explore_nav_icon_svgSize);
    }
    getMoreButton->onClick = [this] { openFullBrowser(); };
    // Hidden here and again at each opening; its bounds are emptied in the layout too.
    closeButton->setVisible(false);

    nextButton->setStyle(flatIconStyle);
    previousButton->setStyle(flatIconStyle);
    if (auto* style = nextButton->style.get())
        setIconData(style->icon, QXVBinaryData::Tessaly_TopBar_Preset_Arrow_Right_svg,
                    QXVBinaryData::Tessaly_TopBar_Preset_Arrow_Right_svgSize);
    if (auto* style = previousButton->style.get())
        setIconData(style->icon, QXVBinaryData::Tessaly_TopBar_Preset_Arrow_Left_svg,
                    QXVBinaryData::Tessaly_TopBar_Preset_Arrow_Left_svgSize);
    // Starts with the colours for a view other than Play. A later SHOW_VIEW message corrects them.
    setHeaderColours(false);

    // The dark field behind the list is the popup's own.
    listModel.listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    styleViewport(packViewport);
    styleViewport(listModel.listBox.getViewport());

    // The callback holds a bare this pointer, which is sound because the search bar is a member
    // and goes away with the popup.
    searchBar.onSearch = [this] { search(); };
    // Both are added hidden, as the popup starts closed; browserOpenStateChanged shows and hides
    // them.
    addChildComponent(searchBar);
    addChildComponent(packCards);

    if (auto* style = randomButton->style.get())
    {
        style->colourOff = juce::Colour(dimColour);
        style->colourOffOver = juce::Colour(brightColour);
        style->colourOn = juce::Colour(brightColour);
        style->colourOnOver = juce::Colour(dimColour);
        setIconData(style->icon, QXVBinaryData::preset_popup_randomize_svg,
                    QXVBinaryData::preset_popup_randomize_svgSize);
    }

    // The rows are grouped by the same tag type that getTagCategoryTypes gives for level 0.
    listModel.groupingTagType = instrumentCategoryKey;
    listModel.rowButtonBounds = {10, 0, 300, rowHeight};
    // Lies inside the row button, which spans 10 to 310: the favourite button takes 272 to 298
    // near its right end.
    listModel.favouriteButtonBounds = {272, 0, 26, rowHeight};

    // Open, it shadows its panel along the panel's outline.
    auto& shadow = getShadow();
    shadow.setStyle(panelShadowStyle);
    // No shadow while closed, since there is no panel to cast one. Opening turns it on.
    shadow.setDrawingEnabled(false, false);

    for (const auto* name : {QXVMessageNames::INCREMENT_TESSALY_PRESET_POPUP,
                             QXVMessageNames::SHUFFLE_TESSALY_PRESET_POPUP, QXVMessageNames::SHOW_VIEW})
        listenForMessage(name);
    // Last, when the controls it works on have been styled and given their callbacks.
    updateControlVisibility();
}

QXVTessalyPresetPopup::~QXVTessalyPresetPopup()
{
    unlistenAll();
    // Makes the weak pointers of outstanding lookups expire, so a job not yet begun does nothing
    // and a posted answer is discarded.
    lookupToken.reset();
    // The pack buttons outlive this part of the popup: they stop drawing through its renderer.
    for (auto& button : packButtons)
        if (button->style != nullptr && button->style->shadow != nullptr)
            button->style->shadow->useSharedRenderer(nullptr);
}

//==============================================================================
void QXVTessalyPresetPopup::setHeaderColours(bool playView)
{
    // The two colours swap roles: on the Play view the header is bright at rest and dim under the
    // pointer, elsewhere the reverse.
    const auto first = juce::Colour(playView ? brightColour : dimColour);
    const auto second = juce::Colour(playView ? dimColour : brightColour);
    for (auto* button : {selectorButton.get(), previousButton.get(), nextButton.get()})
        if (auto* style = button->style.get())
        {
            style->colourOff = first;
            style->colourOffOver = second;
        }
    // The arrows also take the selector's colours when on.
    if (auto* selector = selectorButton->style.get())
        for (auto* arrow : {previousButton.get(), nextButton.get()})
            if (auto* style = arrow->style.get())
            {
                style->colourOn = selector->colourOn;
                style->colourOnOver = selector->colourOnOver;
            }
    for (auto* button : {selectorButton.get(), previousButton.get(), nextButton.get()})
        button->repaint();
}

// The messages need the bus, but the popup closes with or without it. The preset and save views
// are told to hide before the browser is shown and its tab chosen.
void QXVTessalyPresetPopup::openFullBrowser()
{
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
    {
        bus->postMessage(QXVMessageNames::HIDE_PRESET_VIEW, {}, {}, {}, {});
        bus->postMessage(QXVMessageNames::HIDE_PRESET_SAVE_VIEW, {}, {}, {}, {});
        bus->postMessage(QXVMessageNames::SHOW_VIEW, exploreView, {}, {}, {});
        bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, presetsTab, {}, {}, {});
    }
    setBrowserOpen(false);
}

void QXVTessalyPresetPopup::search()
{
    // As typed: leading and trailing blanks are part of the query.
    searchText = searchBar.getEditor().getText();
    refreshContent(true);
}

//==============================================================================
void QXVTessalyPresetPopup::updateSelectorButton()
{
    // Three cases give the text: no manager or the uid "NA" gives "Default"; a known record gives
    // its display name; an unknown one gives the metadata's name until the lookup ends and calls
    // this again. Blanks around the name are trimmed, so " Warm Pad " shows as "Warm Pad".
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    juce::String text = defaultPresetName;
    if (presets != nullptr && presets->getPresetMeta().uid != noPresetUuid)
        text = stringFromUntrustedUtf8(getLoadedContent().display_name).trim();
    if (selectorButton->getButtonText() != text)
        selectorButton->setButtonText(text);
    selectorButton->repaint();
}

QXVDBPreset QXVTessalyPresetPopup::getLoadedContent()
{
    QXVDBPreset record;
    record.taggable_type = "preset";
    record.path = "content_folder";
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return record;
    const auto& meta = presets->getPresetMeta();
    if (meta.uid != noPresetUuid)
    {
        // The listed rows came from the database; a preset they lack is
        // looked up off the message thread, and its name stands in meanwhile.
        const auto uuid = meta.uid.toStdString();
        for (const auto& row : listModel.rows)
            if (row.uuid == uuid)
                return row;
        // Both tests are needed: the uuid is noted as soon as the lookup starts, while the record
        // arrives later or not at all.
        if (lookedUpUuid == uuid && lookedUpRecord.has_value())
            return *lookedUpRecord;
        lookUpLoadedPreset(uuid);
        record.name = record.display_name = meta.name.toStdString();
        return record;
    }
    record.name = record.display_name = defaultPresetName;
    // With no uid to compare, the default preset is found by its name, and the first row with that
    // name wins. Without such a row the bare record with the name is returned.
    for (const auto& row : listModel.rows)
        if (row.name == defaultPresetName)
            return row;
    return record;
}

// Remembers one uuid, the latest asked for. This is what keeps repeated calls of getLoadedContent,
// such as the two in followLoadedPreset, from queuing a job each time while the answer is still
// out. Loading A, then B, then A again does ask for A a second time.
void QXVTessalyPresetPopup::lookUpLoadedPreset(const std::string& uuid)
{
    if (lookedUpUuid == uuid)
        return; // asked already (found or not)
    lookedUpUuid = uuid;
    // The old record belongs to another uuid and must not be paired with the new one.
    lookedUpRecord.reset();
    auto* processor = getProcessorInterface();
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr || processor->getDatabaseManager() == nullptr)
        return;
    std::weak_ptr<const void> owner = lookupToken;
    juce::Component::SafePointer<QXVTessalyPresetPopup> self(this);
    auto job = [processor, owner, self, uuid]
    {
        // Runs on the pool thread and touches no member of the popup: it works with the copied
        // uuid and puts its result in a shared object.
        if (owner.expired())
            return;
        auto found = std::make_shared<std::optional<QXVDBPreset>>();
        if (auto* records = processor->getDatabaseManager()->getRecords())
        {
            QXVDBPreset record;
            if (records->getRecord(uuid, record))
                *found = record;
        }
        // Nothing is sent back for a preset the database lacks, so the header keeps the metadata's
        // name.
        if (!found->has_value())
            return;
        juce::MessageManager::callAsync(
            [owner, self, uuid, found]
            {
                // Popup and answer both live on the message thread, so the popup cannot go away
                // between this test and the lines after it.
                if (const auto alive = owner.lock(); alive == nullptr || self == nullptr)
                    return;
                // If B was loaded while A was being looked up, lookedUpUuid is B by now and A's
                // late record is dropped. Without this, A's record would be returned for B.
                if (self->lookedUpUuid != uuid)
                    return;
                // Stored before the header is updated: the update calls getLoadedContent, which
                // now finds the record and starts no further job.
                self->lookedUpRecord = *found;
                self->updateSelectorButton();
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("Preset Popup Loaded Preset", std::move(job), 0),
                  {}, {});
}

bool QXVTessalyPresetPopup::loadContent(const QXVDBPreset& record)
{
    // A preset that is not on this machine cannot be loaded from here. False means that nothing
    // was asked for; true means that the load was requested, not that it has finished.
    if (!record.downloaded)
        return false;
    auto* processor = getProcessorInterface();
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    // The backend content is tested for presence but not used further; the load itself goes
    // through the preset manager.
    if (manager == nullptr || manager->getBackendContent<QXVDBPreset>() == nullptr || presets == nullptr)
        return false;
    // The preset loads when the posted dispatch message is delivered; the
    // selection follows the loaded preset then (PRESET_LOAD_FINISHED).
    presets->getPresetActions().loadLibraryPreset(stringFromUntrustedUtf8(record.name),
                                                  stringFromUntrustedUtf8(record.uuid));
    return true;
}

void QXVTessalyPresetPopup::followLoadedPreset()
{
    // Brings the header and the list into line with the preset that is now loaded. The selection
    // goes by uuid, not by row number, so it holds when the rows are reordered or filtered.
    updateSelectorButton();
    listModel.setSelectedUuid(getLoadedContent().uuid);
    listModel.listBox.updateContent();
    listModel.listBox.repaint();
}

std::vector<std::string> QXVTessalyPresetPopup::getTagCategoryTypes(int level)
{
    // One level of tag categories: level 0 gives the instrument type, and any other level gives an
    // empty list.
    if (level == 0)
        return {instrumentCategoryKey};
    return {};
}

//==============================================================================
std::pair<const char*, int> QXVTessalyPresetPopup::packIcon(const juce::String& id,
                                                            const QXVDBPresetPack& pack)
{
    // The order of the tests matters. The two special entries are known by their id, whatever
    // record comes with them. Default content is tested before the factory flag, so a pack with
    // both gets the factory icon and not the expansion or artist one. What is left after the
    // factory test is a user pack.
    if (id == "Favorites")
        return {QXVBinaryData::Favorite_On_Icon_24x24_svg, QXVBinaryData::Favorite_On_Icon_24x24_svgSize};
    if (id == "All")
        return {QXVBinaryData::pack_browser_all_icon_svg, QXVBinaryData::pack_browser_all_icon_svgSize};
    if (pack.default_content)
        return {QXVBinaryData::pack_browser_factory_icon_svg,
                QXVBinaryData::pack_browser_factory_icon_svgSize};
    if (pack.factory)
    {
        if (pack.author_id == expansionAuthorId)
            return {QXVBinaryData::pack_browser_expansion_icon_svg,
                    QXVBinaryData::pack_browser_expansion_icon_svgSize};
        return {QXVBinaryData::pack_browser_artist_icon_svg, QXVBinaryData::pack_browser_artist_icon_svgSize};
    }
    return {QXVBinaryData::pack_browser_user_icon_svg, QXVBinaryData::pack_browser_user_icon_svgSize};
}

void QXVTessalyPresetPopup::stylePackButton(QXVButton& button, const QXVDBPresetPack& pack)
{
    button.setStyle(packRowStyle);
    // The cast comes after setStyle because it needs the style object that is in place then. A
    // different style ends the function without an icon.
    auto* style = dynamic_cast<QXVBS_PackBrowserRow*>(button.style.get());
    if (style == nullptr)
        return;
    const auto [data, size] = packIcon(button.getComponentID(), pack);
    // There are six possible icons for any number of packs, so a drawing is built the first time
    // it is needed and copied into later buttons.
    auto found = packIcons.find(data);
    if (found == packIcons.end())
        found = packIcons.emplace(data, QXVSvg(data, static_cast<size_t>(size))).first;
    style->icon = found->second;
    // The pack rows share one renderer, owned by this popup; the destructor has to take it back
    // from the buttons.
    if (style->shadow != nullptr)
        style->shadow->useSharedRenderer(&packShadowRenderer);
}

void QXVTessalyPresetPopup::styleContentRowButton(QXVButton& button)
{
    button.setStyle(presetRowStyle);
}

void QXVTessalyPresetPopup::styleFavoriteButton(QXVButton& button)
{
    button.setStyle(flatDualIconStyle);
    auto* style = button.style.get();
    if (style == nullptr)
        return;
    setIconData(style->icon, QXVBinaryData::Favorite_Off_Icon_24x24_svg,
                QXVBinaryData::Favorite_Off_Icon_24x24_svgSize);
    setIconData(style->secondIcon, QXVBinaryData::Favorite_On_Icon_24x24_svg,
                QXVBinaryData::Favorite_On_Icon_24x24_svgSize);
    // On and off use the same colours, so the state is told by the two different icons and the
    // colour answers to the pointer alone.
    style->colourOn = juce::Colour(brightColour);
    style->colourOnOver = juce::Colour(dimColour);
    style->colourOff = juce::Colour(brightColour);
    style->colourOffOver = juce::Colour(dimColour);
}

void QXVTessalyPresetPopup::updateBrowserArea()
{
    // The top 44 pixels belong to the header strip. The panel's layout and painting take their
    // vertical offsets from this rectangle.
    browserArea = {0, 44, popupWidth, popupHeight - 44};
}

//==============================================================================
void QXVTessalyPresetPopup::resized()
{
    // Must run first, since the positions below are taken from browserArea. Small w is the panel's
    // width, capital W the whole component's.
    updateBrowserArea();
    const auto a = browserArea;
    const int x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    const int W = getWidth();
    backgroundOutline.clear();
    // The half pixel inset lets the one pixel outline fall on whole pixels. The same path serves
    // as the panel's fill, its clip and its shadow shape, so these cannot drift apart.
    backgroundOutline.addRoundedRectangle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                          juce::jmax(static_cast<float>(w) - 1.0f, 0.0f),
                                          juce::jmax(static_cast<float>(h) - 1.0f, 0.0f), panelCorner);
    getShadow().setShadowPath(backgroundOutline);

    // The selector is centred and the arrows touch its sides. In a component 1000 wide the
    // selector covers 360 to 640, the previous arrow 340 to 360 and the next arrow 640 to 660.
    selectorButton->setBounds(W / 2 - selectorWidth / 2, 0, selectorWidth, stripHeight);
    previousButton->setBounds(W / 2 - selectorWidth / 2 - arrowWidth, 0, arrowWidth, stripHeight);
    nextButton->setBounds(W / 2 + selectorWidth / 2, 0, arrowWidth, stripHeight);

    // Rows are 48 apart and the buttons 42 high, which leaves a gap of 6; the third button starts
    // at 96.
    for (size_t i = 0; i < packButtons.size(); ++i)
        packButtons[i]->setBounds(11, packRowHeight * static_cast<int>(i), 298, 42);
    packViewport.setBounds(x + 1, y + 58, w / 2 - 12, 465);
    // Ten packs give 480, more than the 465 set for the viewport, so that list scrolls; nine give
    // 432 and fit.
    const int listHeight = packRowHeight * static_cast<int>(packButtons.size());
    if (packListContent.getHeight() != listHeight)
        packListContent.setBounds(x + 1, y + 58, w / 2 - 12, listHeight);
    listModel.listBox.setBounds(x + w / 2 + 1, y + 58, w / 2 - 12, 465);
    if (listModel.getRowHeight(0) != rowHeight)
        listModel.setRowHeight(rowHeight);

    searchBar.setBounds(11, y + 8, 201, 30);
    // Placed from the search bar's right edge, so the bar has to get its bounds first. It ends at
    // 212; the first three tag buttons then start at 222, 356 and 490, and the random button
    // follows at 624. The line after the loop needs at least three tag buttons.
    for (size_t i = 0; i < tagButtons.size(); ++i)
        tagButtons[i]->setBounds(searchBar.getRight() + 10 + 134 * static_cast<int>(i), y + 8, 124, 30);
    randomButton->setBounds(tagButtons[2]->getRight() + 10, y + 8, 30, 30);
    // The offset of 533 is also where the painter draws the lower divider; move the two together.
    packCards.setBounds(0, y + 533, popupWidth, 81);

    // Not placed here: the browser stays reachable through the cards, the
    // top bar and the left bar.
    closeButton->setBounds({});
    getMoreButton->setBounds({});
    clearButton->setBounds({});
}

void QXVTessalyPresetPopup::paint(juce::Graphics& g)
{
    // Closed, there is just the header, and its buttons paint themselves.
    if (!isOpen)
        return;
    paintBrowserBackground(g);
}

void QXVTessalyPresetPopup::paintBrowserBackground(juce::Graphics& g)
{
    const auto a = browserArea;
    const float y = static_cast<float>(a.getY()), bottom = static_cast<float>(a.getBottom());
    const int W = getWidth();
    // Skips the gradient work when nothing is to be redrawn or the outline has not been laid out
    // yet.
    const bool drawable = !g.getClipBounds().isEmpty() && !backgroundOutline.isEmpty();
    if (drawable)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(topFill), 0.0f, y, juce::Colour(bottomFill), 0.0f,
                                               bottom, false));
        g.fillPath(backgroundOutline);
    }
    {
        // The field reaches the component's right edge, so it is cut to the panel's outline. The
        // clip ends with the block; otherwise it would cut away the outer half of the outline
        // stroked next.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(backgroundOutline);
        g.setColour(juce::Colour(fieldFill));
        g.fillRect(W / 2, a.getY() + 47, W / 2, 485);
    }
    if (drawable)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(lineColour), 0.0f, y, juce::Colour(outlineBottom),
                                               0.0f, bottom, false));
        g.strokePath(backgroundOutline, juce::PathStrokeType(1.0f));
    }
    // The dividers, one pixel each.
    g.setColour(juce::Colour(lineColour));
    // Drawn after the field, so the lines stay visible on top of it.
    g.fillRect(0, a.getY() + 47, W, 1);
    g.fillRect(W / 2, a.getY() + 47, 1, 486);
    g.fillRect(0, a.getY() + 533, W, 1);

    // The plate is painted by the parent and so lies beneath the button's icon. A corner of 15 on
    // a 30 by 30 square makes it a circle.
    const auto disc = randomButton->getBounds().toFloat();
    g.setColour(juce::Colour(fieldFill));
    g.fillRoundedRectangle(disc, plateCorner);
    g.setColour(juce::Colour(lineColour));
    g.drawRoundedRectangle(disc.reduced(0.5f), plateCorner, 1.0f);
}

void QXVTessalyPresetPopup::paintOverChildren(juce::Graphics& g)
{
    if (!isOpen)
        return;
    // Runs after the children have painted, so these borders lie over the controls' own
    // backgrounds.
    for (const auto& button : tagButtons)
    {
        const auto bounds = button->getBounds().toFloat();
        // A hidden button paints nothing but keeps its bounds from the layout, so its place is
        // filled with an empty plate and a dash and the row keeps its shape.
        if (!button->isVisible())
        {
            g.setColour(juce::Colour(fieldFill));
            g.fillRoundedRectangle(bounds, plateCorner);
            g.setColour(juce::Colour(dimColour));
            g.setFont(QXVFonts::inter10());
            const auto b = button->getBounds();
            g.drawText("-",
                       juce::Rectangle<int>(b.getX() + 14, b.getY(), juce::jmax(b.getWidth() - 14, 0),
                                            b.getHeight()),
                       juce::Justification::centredLeft, true);
        }
        g.setColour(juce::Colour(lineColour));
        g.drawRoundedRectangle(bounds.reduced(0.5f), plateCorner, 1.0f);
    }
    g.setColour(juce::Colour(lineColour));
    g.drawRoundedRectangle(searchBar.getBounds().toFloat().reduced(0.5f), plateCorner, 1.0f);
}

//==============================================================================
void QXVTessalyPresetPopup::browserOpenStateChanged()
{
    // isOpen already holds the new state here. The parts this class added follow it, and so does
    // the shadow.
    searchBar.setVisible(isOpen);
    packCards.setVisible(isOpen);
    getShadow().setDrawingEnabled(isOpen, false);
    if (isOpen)
    {
        closeButton->setVisible(false);
        // A refresh costs a database search, so reopening with at least two packs and all their
        // pictures in place keeps the cards and the page they were on.
        if (packCards.arePackImagesIncomplete())
            packCards.refreshPacks();
    }
    repaint();
    // Called last, so a listener finds the popup already in its new state.
    if (onOpenStateChanged)
        onOpenStateChanged();
}

void QXVTessalyPresetPopup::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::INCREMENT_TESSALY_PRESET_POPUP)
    {
        // The sign alone counts: 3 moves on by one preset, just as 1 does, and 0 does nothing. The
        // arrows' own callbacks are used so that a message and a click take the same path.
        const int step = static_cast<int>(message->value1);
        if (step > 0 && nextButton->onClick)
            nextButton->onClick();
        else if (step < 0 && previousButton->onClick)
            previousButton->onClick();
    }
    else if (name == QXVMessageNames::SHUFFLE_TESSALY_PRESET_POPUP)
    {
        if (randomButton->onClick)
            randomButton->onClick();
    }
    else if (name == QXVMessageNames::SHOW_VIEW)
    {
        // A SHOW_VIEW for a view other than Play gives the header its other colours.
        setHeaderColours(static_cast<int>(message->value1) == QXVMainPage::Play);
    }
    else if (name == QXVMessageNames::PRESET_LOAD_FINISHED || name == QXVMessageNames::PRESET_SAVED)
    {
        followLoadedPreset();
    }
    // The base gets the message as well, including the ones handled above, so a new branch must
    // not return early. The header and selection have been brought up to date by then.
    QXVContentPopupBase<QXVDBPreset>::handleMessage(message);
}
