/*
 * Draws the content browser's rows for samples, wavetables and presets: pack rows, record rows
 * with their buttons, and the container that stacks them. Data enters through setEntry, setPack or
 * setRecord. A record row then hands its entry on to its picture, player, favourite, download and
 * load parts, and each part redraws only if something it depends on changed. Clicks leave as bus
 * messages, search queries or dispatchContent calls, and their results come back as messages
 * matched by uuid. Rows are recycled for other records, so delayed callbacks check that the
 * component still exists, and several also check that it still shows the same item.
 */
#include "QXVBrowserRows.h"

#include "constants/QXVViewColours.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVEmbeddedImages.h"
#include "ui/toolkit/QXVLooks.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGText.h"

#include <QXVBinaryData.h>

using namespace QXVBrowserRowSupport;

namespace
{
// Finds where one asset of a record lives on disk. In this code asset type 0 is the content itself
// and 1 its preview. Without a processor, a content manager or a uuid the result is an empty
// juce::File, so callers test the file rather than expect an error.
template <typename T>
juce::File contentFileOf(QXVProcessorInterface* processorInterface, const std::string& uuid, int assetType)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    if (manager == nullptr || uuid.empty())
        return {};
    const auto id = juce::String::fromUTF8(uuid.c_str());
    // The choice is made at compile time, so each instantiation contains just the one manager call
    // for its type. A type that is neither sample nor wavetable takes the preset branch.
    if constexpr (std::is_same_v<T, QXVDBSample>)
        return manager->getSampleContentFile(id, assetType);
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return manager->getWavetableContentFile(id, assetType);
    else
        return manager->getPresetAssetFile(id, assetType);
}

// Also called with pack types, as openPack() does to read the pack list's own query. The result is
// null when there is no processor or manager, and callers check for that.
template <typename T> QXVBrowserSearch<T>* searchOf(QXVProcessorInterface* processorInterface)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr;
}

// Gives the concrete content object, on which the context menus call isProtectedFromRemoval and
// the removal methods. The cast yields null if the manager holds some other class, just as a
// missing manager does, so one null check covers both cases.
template <typename T> QXVBackendContent<T>* backendContentOf(QXVProcessorInterface* processorInterface)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr ? dynamic_cast<QXVBackendContent<T>*>(manager->template getBackendContent<T>())
                              : nullptr;
}

// The conversion has to be explicit because juce::String's plain char pointer constructor expects
// ASCII, and names with accents or other scripts would come out wrong. Reading through c_str()
// stops at the first zero byte.
juce::String utf8(const std::string& value)
{
    return juce::String::fromUTF8(value.c_str());
}

// Shared setup for the small icon buttons. The look is chosen first because the icon and colours
// are then written into the button's current style. Clicks do not flip the toggle state, so the on
// colours show only when code sets that state, as setDownloadState() does for content on disk.
void setUpIconButton(QXVButton& button, const void* svg, int size, juce::uint32 off, juce::uint32 over,
                     juce::uint32 on, juce::uint32 onOver)
{
    button.setStyle(QXVButtonLook::FlatSVG);
    button.setClickingTogglesState(false);
    button.style->icon = QXVSvg(svg, static_cast<size_t>(size));
    button.style->colourOff = juce::Colour(off);
    button.style->colourOffOver = juce::Colour(over);
    button.style->colourOn = juce::Colour(on);
    button.style->colourOnOver = juce::Colour(onOver);
}

constexpr juce::uint32 textBright = QXVPalette::browserRows::textBright,
                       textDim = QXVPalette::browserRows::textDim, accent = QXVPalette::browserRows::accent;
// Right edge for the pack picture, 12 px short of the texts at x 275. The clip is needed because
// the 515 px picture would otherwise reach x 286 in a header (-229 + 515) and x 288 in the other
// modes (-227 + 515), under the first letters.
constexpr int pictureRight = 263;

// The load question's artwork, white, 330 x 70: two targets either side of a line.
constexpr char loadQuestionIcon[] =
    R"svg(<svg width="330" height="70" viewBox="0 0 330 70" fill="none" xmlns="http://www.w3.org/2000/svg">
<rect x="97.5" y="13.5" width="60" height="43" rx="8" stroke="#ffffff" stroke-width="1.5"/>
<rect x="172.5" y="13.5" width="60" height="43" rx="8" stroke="#ffffff" stroke-width="1.5"/>
<path d="M112 25V45M118 29V41M124 33V37M130 31V39M136 34V36" stroke="#ffffff" stroke-width="1.5" stroke-linecap="round"/>
<circle cx="190" cy="43" r="3" fill="#ffffff"/>
<circle cx="202" cy="30" r="4" fill="#ffffff"/>
<circle cx="214" cy="40" r="2" fill="#ffffff"/>
<circle cx="193" cy="27" r="1.5" fill="#ffffff"/>
<circle cx="212" cy="27" r="1.5" fill="#ffffff"/>
<path d="M165 6V64" stroke="#ffffff" stroke-width="1" stroke-linecap="round" stroke-dasharray="2 4"/>
</svg>)svg";
} // namespace

// ================================================================ pack rows

template <typename T>
QXVPackRowBase<T>::StaticLayers::StaticLayers(QXVProcessorInterface* processorInterface,
                                              QXVPackRowBase& owner)
    : QXVComponent(processorInterface), row(owner),
      badge(std::make_unique<QXVPackNewUpdatedBadge<Pack>>(processorInterface))
{
    // Mouse events fall through to the row, which handles hover, clicks and the menu for the whole
    // area.
    setInterceptsMouseClicks(false, false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack4);
    addChildComponent(*badge);
    // Hover and selection repaint only DynamicLayers, but JUCE also redraws whatever lies beneath
    // a transparent component. The cached image spares this layer from laying out its texts and
    // background again each time the mouse crosses a row.
    QXVComponent::setCachedImageEnabled(*this, true);
}

template <typename T> QXVPackRowBase<T>::StaticLayers::~StaticLayers() = default;

// Sets only the badge's y. Its x depends on the width of the pack name and is set in paint().
// show() calls this method directly, because new data does not change the bounds and JUCE would
// not call it by itself.
template <typename T> void QXVPackRowBase<T>::StaticLayers::resized()
{
    badge->setTopLeftPosition(badge->getX(), row.isHeader() ? 43 : 35);
}

// In cloud mode a factory pack shows progress: 3 downloaded of 40 gives "3 / 40 " and the noun
// with an s. In the other cases only the downloaded number appears, and just the value 1 takes the
// singular, so 0 reads as a plural.
template <typename T>
juce::String QXVPackRowBase<T>::StaticLayers::_makeCountText(int downloaded, int contentCount, bool cloud,
                                                             bool factory)
{
    const juce::String noun(QXVRowKind<T>::noun);
    if (cloud && factory)
        return juce::String(downloaded) + " / " + juce::String(contentCount) + " " + noun + "s";
    return juce::String(downloaded) + " " + noun + (downloaded == 1 ? "" : "s");
}

// The count is read from the download button and not from row.downloadedCount, which holds the
// number given at the last show(). The button's count can change later, and its onCountChanged
// callback repaints this layer.
template <typename T> juce::String QXVPackRowBase<T>::StaticLayers::getCountText() const
{
    const auto& button = *row.downloadButton;
    return _makeCountText(button.getDownloadedCount(), row.pack.content_count,
                          isCloudMode(getProcessorInterface()), row.pack.factory);
}

// In a header the download button starts at x 275, where the count would stand, so a visible
// button pushes the count right to 407. In the pack list the button sits at x 623 and in packRow
// mode it is not displayed, so the count stays at 275.
template <typename T> juce::Rectangle<int> QXVPackRowBase<T>::StaticLayers::getCountArea() const
{
    const bool buttonShown = row.isHeader() && row.downloadButton->isVisible();
    return {buttonShown ? 407 : 275, 137, 120, 11};
}

template <typename T> void QXVPackRowBase<T>::StaticLayers::paint(juce::Graphics& g)
{
    ++paintCount;
    const bool header = row.isHeader();
    const bool artist = row.isArtistPack();
    // The lowest 5 px stay free of background so the shadow has room below the card. resized()
    // takes the same 5 px off outlineBounds, and the two must agree or outline and background
    // drift apart.
    const auto area = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(getWidth()),
                                             static_cast<float>(juce::jmax(0, getHeight() - 5)));
    const void* data = header ? (artist ? QXVBinaryData::browser_artist_pack_header_background_png
                                        : QXVBinaryData::browser_pack_header_background_png)
                              : (artist ? QXVBinaryData::browser_artist_pack_row_background_png
                                        : QXVBinaryData::browser_pack_row_background_png);
    const int size = header ? (artist ? QXVBinaryData::browser_artist_pack_header_background_pngSize
                                      : QXVBinaryData::browser_pack_header_background_pngSize)
                            : (artist ? QXVBinaryData::browser_artist_pack_row_background_pngSize
                                      : QXVBinaryData::browser_pack_row_background_pngSize);
    const auto source = QXVEmbeddedImages::get(data, size);
    // The source is replaced only when it differs, for instance when a recycled row goes from an
    // ordinary pack to an artist pack.
    if (!background.getSource().isValid() || !(background.getSource() == source))
        background.setSource(source);
    if (source.isValid() && !area.isEmpty())
        background.draw(g, area);
    // A row that has not been through show() yet has an empty pack, so it stops here with just its
    // background.
    if (!row.hasData)
        return;

    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(textBright));
    g.drawText(utf8(row.pack.tagline), 275, header ? 19 : 14, 217, 14, juce::Justification::centredLeft,
               true);

    const auto name = utf8(row.pack.name).toUpperCase();
    const auto& nameFont = QXVFonts::display20();
    // The name gets exactly its measured width and no ellipsis, because the badge is placed from
    // the same number further down.
    const int nameWidth = juce::jmax(0, juce::roundToInt(nameFont.getStringWidthFloat(name)));
    g.setFont(nameFont);
    g.drawText(name, 275, header ? 39 : 31, nameWidth, 23, juce::Justification::centredLeft, false);

    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(textDim));
    {
        // A minimum scale of 1.0 forbids squeezing the letters, and the text is limited to three
        // lines. The clip holds whatever is still too tall inside the 51 px box, so it cannot run
        // into the count line.
        const juce::Rectangle<int> box(275, header ? 75 : 61, 326, 51);
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(box);
        g.drawFittedText(utf8(row.pack.description), box, juce::Justification::topLeft, 3, 1.0f);
    }
    // Puts the badge 14 px after the name: a name 100 px wide ends at x 375 and the badge starts
    // at 389. The width is known only here, after measuring. On later paints with the same name
    // the position is unchanged, and JUCE ignores a move to the same place.
    badge->setTopLeftPosition(nameWidth + 289, badge->getY());

    g.setColour(QXVPalette::grey6);
    g.fillRoundedRectangle(header ? 663.0f : 665.0f, header ? 11.0f : 7.0f, 1.0f, 18.0f, 0.5f);

    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey1);
    g.drawText(getCountText(), getCountArea(), juce::Justification::centredLeft, true);
}

template <typename T>
QXVPackRowBase<T>::DynamicLayers::DynamicLayers(QXVProcessorInterface* processorInterface,
                                                QXVPackRowBase& owner)
    : QXVComponent(processorInterface), row(owner)
{
    setInterceptsMouseClicks(false, false);
    getShadow().setDrawingEnabled(false, false);
    plateShadow.setStyle(QXVShadowLook::ElevationBlack2);
    // This margin matches the expanded(20) applied to the plate's area when the shadow is rendered
    // in paint(). Change the two together.
    plateShadow.setMargin(20, 20);
    QXVComponent::setCachedImageEnabled(*this, true);
}

template <typename T> QXVPackRowBase<T>::DynamicLayers::~DynamicLayers() = default;

// Looks up the pack picture and, for artist packs, the author's picture. If the cache cannot
// answer at once it calls back later, and the callback simply runs this method again to fetch the
// result. It is called for a new pack, a finished image download, a located content folder and a
// reread user pack.
template <typename T> void QXVPackRowBase<T>::DynamicLayers::loadImages()
{
    // The old pictures go first, so a recycled row does not show the previous pack's art while the
    // new one is looked up or when there is none.
    packImage = {};
    authorImage = {};
    // Each run takes a new number and its callbacks remember it. Suppose run 4 waits for pack A
    // and the row then moves to pack B as run 5: the answer for A compares 4 with 5 and is
    // dropped. If pack and author lookups are both pending, the first answer starts a new run and
    // the second old answer is ignored.
    const int generation = ++loadGeneration;
    auto* processorInterface = getProcessorInterface();
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    const auto& pack = row.pack;
    if (pack.uuid.empty() || manager == nullptr)
    {
        repaint();
        return;
    }
    // Factory pictures are found by uuid through the manager, while a user pack's picture is
    // located from its uuid and name. The same factory flag goes to the cache and later to
    // drawPackImage.
    const auto packFile = pack.factory ? manager->template getImageFile<Pack>(utf8(pack.uuid))
                                       : userPackImageFile(pack.uuid, pack.name);
    juce::Component::SafePointer<DynamicLayers> self(this);
    if (packFile != juce::File() && packFile.existsAsFile())
        packImage = ImageCache::lookUp(processorInterface, packFile, pack.factory, this,
                                       [self, generation]
                                       {
                                           if (self != nullptr && self->loadGeneration == generation)
                                               self->loadImages();
                                       });
    if (row.isArtistPack())
    {
        const auto authorFile = manager->template getImageFile<Author>(utf8(pack.author_id));
        if (authorFile != juce::File() && authorFile.existsAsFile())
            authorImage = ImageCache::lookUp(processorInterface, authorFile, true, this,
                                             [self, generation]
                                             {
                                                 if (self != nullptr && self->loadGeneration == generation)
                                                     self->loadImages();
                                             });
    }
    repaint();
}

template <typename T> void QXVPackRowBase<T>::DynamicLayers::paint(juce::Graphics& g)
{
    ++paintCount;
    const bool header = row.isHeader();
    const bool artist = row.isArtistPack();
    const auto outline = row.outlineBounds.toFloat();
    // isMouseOver(true) counts the row's children too, so the outline stays on while the pointer
    // is over the favourite or exit button. A header does not react to hover or selection.
    if (!header && (row.isMouseOver(true) || row.selected))
    {
        // Moving the box in by half a pixel centres the 1 px line on whole pixels, which keeps it
        // sharp. The corner radius shrinks by the same half, from 9 to 8.5.
        const auto box = outline.reduced(0.5f);
        if (artist)
            g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(accent), box.getY(),
                                                             QXVPalette::grey9, box.getBottom()));
        else
            g.setColour(juce::Colour(accent));
        g.drawRoundedRectangle(box, 8.5f, 1.0f);
    }
    if (packImage.isValid())
    {
        const juce::Graphics::ScopedSaveState saved(g);
        // The picture is clipped 1 px inside the card, so its corners follow the rounding and it
        // does not cover the highlight line drawn just before.
        juce::Path clip;
        clip.addRoundedRectangle(outline.reduced(1.0f), 8.0f);
        g.reduceClipRegion(clip);
        // The picture keeps clear of the texts, which start at x 275.
        g.reduceClipRegion(juce::Rectangle<int>(0, 0, pictureRight, getHeight()));
        drawPackImage(g, packImage,
                      header ? juce::Rectangle<float>(-229.0f, -168.0f, 515.0f, 515.0f)
                             : juce::Rectangle<float>(-227.0f, -199.0f, 515.0f, 515.0f),
                      row.pack.factory);
    }
    if (authorImage.isValid() && artist)
    {
        const auto plate = header ? juce::Rectangle<float>(614.0f, 70.0f, 112.0f, 97.0f)
                                  : juce::Rectangle<float>(110.0f, 44.0f, 147.0f, 35.0f);
        juce::Path platePath;
        platePath.addRoundedRectangle(plate.reduced(0.5f), 5.5f);
        // This outline is built at the origin with the plate's size, while the area passed to
        // render() is in layer coordinates and grown by the shadow margin.
        juce::Path shadowOutline;
        shadowOutline.addRoundedRectangle(
            juce::Rectangle<float>(plate.getWidth(), plate.getHeight()).reduced(0.5f), 5.5f);
        plateShadow.render(g, plate.toNearestInt().expanded(20), shadowOutline);
        g.setGradientFill(juce::ColourGradient::vertical(QXVPalette::grey9, plate.getY(), QXVPalette::grey11,
                                                         plate.getBottom()));
        g.fillPath(platePath);
        if (header)
            g.setGradientFill(juce::ColourGradient::vertical(QXVPalette::grey7, plate.getY(),
                                                             QXVPalette::grey5, plate.getBottom()));
        else
            g.setColour(juce::Colour(textDim));
        g.strokePath(platePath, juce::PathStrokeType(1.0f));
        g.setFont(QXVFonts::inter10());
        g.setColour(QXVPalette::grey5);
        g.drawText("Artist Pack",
                   header ? juce::Rectangle<int>(614, 133, 112, 12) : juce::Rectangle<int>(111, 47, 113, 12),
                   juce::Justification::centred, true);
        g.setFont(QXVFonts::inter12());
        g.setColour(juce::Colour(textBright));
        g.drawText(utf8(row.author.name),
                   header ? juce::Rectangle<int>(614, 146, 112, 14) : juce::Rectangle<int>(111, 60, 113, 14),
                   juce::Justification::centred, true);

        const juce::Graphics::ScopedSaveState saved(g);
        // Only the corners that touch the plate's edge are rounded: the two upper ones in a
        // header, where the portrait fills the top of the plate, and the two right ones otherwise,
        // where it sits at the right end.
        juce::Path clip;
        if (header)
            clip.addRoundedRectangle(615.0f, 71.0f, 110.0f, 57.0f, 5.0f, 5.0f, true, true, false, false);
        else
            clip.addRoundedRectangle(224.0f, 45.0f, 32.0f, 33.0f, 5.0f, 5.0f, false, true, false, true);
        g.reduceClipRegion(clip);
        g.drawImage(authorImage,
                    header ? juce::Rectangle<float>(615.0f, 71.0f, 110.0f, 57.0f)
                           : juce::Rectangle<float>(222.0f, 44.0f, 35.0f, 35.0f),
                    juce::RectanglePlacement::fillDestination);
    }
}

template <typename T>
QXVPackRowBase<T>::QXVPackRowBase(QXVProcessorInterface* processorInterface, Mode rowMode)
    : QXVComponent(processorInterface), mode(rowMode)
{
    getShadow().setDrawingEnabled(false, false);
    // The order of adding children decides what covers what. The static layer goes in first, the
    // buttons next and the dynamic layer last, after which the displayed buttons are raised again.
    staticLayer = std::make_unique<StaticLayers>(processorInterface, *this);
    addAndMakeVisible(*staticLayer);

    exitButton = std::make_unique<QXVButton>(processorInterface);
    setUpIconButton(*exitButton, QXVBinaryData::Browser_Pack_Info_Exit_Icon_svg,
                    QXVBinaryData::Browser_Pack_Info_Exit_Icon_svgSize, QXVPalette::browserRowIcons::exitOff,
                    QXVPalette::browserRowIcons::exitOffOver, QXVPalette::browserRowIcons::exitOn,
                    QXVPalette::browserRowIcons::exitOnOver);
    exitButton->style->icon.recolourMode = QXVSvg::strokeOnly;
    exitButton->onClick = [this]
    {
        // Leaving a header means leaving the pack search, so the search is told directly. A pack
        // row opened under a record only has to fold up, so it posts its kind and row index for
        // the list to act on. In the pack list the button stays hidden.
        if (mode == Mode::header)
        {
            if (auto* search = searchOf<T>(getProcessorInterface()))
                search->onBrowserTabClicked();
        }
        else if (mode == Mode::packRow)
        {
            post(getProcessorInterface(), QXVMessageNames::PACK_EXIT_CLICKED, kind, rowIndex, {}, {});
        }
    };
    addChildComponent(*exitButton);
    exitButton->setVisible(mode != Mode::packList);

    favorite = std::make_unique<QXVBrowserFavorite<Pack>>(processorInterface);
    addAndMakeVisible(*favorite);

    downloadButton = std::make_unique<QXVPackDownloadButton<Pack>>(processorInterface);
    // The button reads the count (PACK_DOWNLOADED_COUNT_UPDATED included); the count line follows it.
    downloadButton->onCountChanged = [this] { staticLayer->repaint(); };
    // In packRow mode the button is created but not added as a child. It still has to exist,
    // because the count line and the menu's removal check read getDownloadedCount() from it.
    if (mode != Mode::packRow)
        addChildComponent(*downloadButton);

    dynamicLayer = std::make_unique<DynamicLayers>(processorInterface, *this);
    addAndMakeVisible(*dynamicLayer);
    // The moving layer lies over the buttons; the buttons stay on top of it.
    favorite->toFront(false);
    exitButton->toFront(false);
    if (mode != Mode::packRow)
        downloadButton->toFront(false);

    // The handler is in place before the first listenForMessage, so a message cannot reach the row
    // without one.
    messageHandler = [this](const QXVMessage* message) { handleRowMessage(message); };
    for (const char* name : {QXVMessageNames::PACK_IMAGE_DOWNLOADED, QXVMessageNames::AUTHOR_IMAGE_DOWNLOADED,
                             QXVMessageNames::FACTORY_CONTENT_FOLDER_LOCATED,
                             QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE})
        listenForMessage(name);
}

template <typename T> QXVPackRowBase<T>::~QXVPackRowBase()
{
    // Messages are cut off before any part is destroyed, since the handler uses the layers. The
    // download button goes before the static layer because its onCountChanged callback calls that
    // layer.
    unlistenAll();
    downloadButton.reset();
    favorite.reset();
    exitButton.reset();
    dynamicLayer.reset();
    staticLayer.reset();
}

// User packs do not count as artist packs, nor do factory packs under the reserved author id. The
// result selects the background art, the author plate and the gradient outline.
template <typename T> bool QXVPackRowBase<T>::isArtistPack() const
{
    return pack.factory && pack.author_id != reservedAuthorId;
}

template <typename T> void QXVPackRowBase<T>::setEntry(const QXVDBPackEntry<Pack>& entry, int row)
{
    show(entry.pack, entry.author, entry.tags, entry.packDownloadedCount, row);
}

template <typename T> void QXVPackRowBase<T>::setPack(const QXVDBContentEntry<T>& entry, int row)
{
    show(entry.pack, entry.author, entry.tags, entry.packDownloadedCount, row);
}

template <typename T>
void QXVPackRowBase<T>::show(const Pack& newPack, const Author& newAuthor,
                             const std::vector<QXVDBTag>& newTags, int count, int row)
{
    // Lists hand the same data over repeatedly, so an identical pack, row and count ends here
    // without any repaint. Names and texts are not part of the test, which is why takeRereadPack()
    // writes its fresh record directly instead of coming through here.
    if (hasData && row == rowIndex && newPack.uuid == pack.uuid && newPack.factory == pack.factory &&
        count == downloadedCount)
        return;
    // This must be worked out before the members are overwritten. It leaves out the row index and
    // the count: a count going from 3 to 4 updates the texts and the button but keeps the
    // pictures, whereas a different author makes them load again.
    const bool samePack = hasData && newPack.uuid == pack.uuid && newPack.factory == pack.factory &&
                          newAuthor.uuid == author.uuid;
    pack = newPack;
    author = newAuthor;
    tags = newTags;
    downloadedCount = count;
    rowIndex = row;
    hasData = true;
    staticLayer->getBadge().setPack(pack);
    if (!samePack)
        dynamicLayer->loadImages();
    favorite->setRecord(pack);
    downloadButton->setPack(pack, count);
    staticLayer->resized();
    staticLayer->repaint();
    repaint();
}

template <typename T> void QXVPackRowBase<T>::setSelected(bool isSelected)
{
    if (selected == isSelected)
        return;
    // Selection is drawn only in the dynamic layer, so the texts and the background need no
    // repaint.
    selected = isSelected;
    dynamicLayer->repaint();
}

// Turns the pack into a filter of the content search. It starts from a copy of the current query,
// so settings not touched here carry over, and setQuery() then takes the changed copy as a whole.
template <typename T> void QXVPackRowBase<T>::openPack()
{
    auto* search = searchOf<T>(getProcessorInterface());
    if (search == nullptr || pack.uuid.empty())
        return;
    auto query = search->getQuery();
    query.pack = utf8(pack.uuid);
    if (mode == Mode::packList)
    {
        // Coming from the pack list, filters left over from an earlier content search would hide
        // part of the pack, so they are reset. userOnly is taken from the pack list's own query to
        // keep the choice made there.
        query.openedFromPackList = true;
        query.favoritesOnly = false;
        if (auto* packSearch = searchOf<Pack>(getProcessorInterface()))
            query.userOnly = packSearch->getQuery().userOnly;
        // The pack opens whole: a local search sets the flag again by itself.
        query.downloadedOnly = false;
        // A factory pack is looked up in the cloud search and a user pack in the local one.
        query.isCloudSearch = pack.factory;
    }
    else
    {
        query.openedFromPackList = false;
    }
    search->setQuery(query, true);
}

template <typename T> void QXVPackRowBase<T>::resized()
{
    // A height below 6 gives an empty card instead of a negative one: 122 becomes 117, 6 becomes 1
    // and 5 becomes 0. The same outline also shapes the static layer's shadow.
    outlineBounds = {0, 0, getWidth(), getHeight() < 6 ? 0 : getHeight() - 5};
    outline.clear();
    outline.addRoundedRectangle(outlineBounds.toFloat(), 9.0f);
    staticLayer->getShadow().setShadowPath(outline);
    staticLayer->setBounds(getLocalBounds());
    dynamicLayer->setBounds(getLocalBounds());
    switch (mode)
    {
    case Mode::packList:
        favorite->setBounds(709, 6, 20, 20);
        downloadButton->setBounds(623, 81, QXVPackDownloadButton<Pack>::buttonWidth,
                                  QXVPackDownloadButton<Pack>::buttonHeight);
        break;
    case Mode::header:
        exitButton->setBounds(707, 10, 20, 20);
        favorite->setBounds(671, 10, 20, 20);
        downloadButton->setBounds(275, 129, QXVPackDownloadButton<Pack>::buttonWidth,
                                  QXVPackDownloadButton<Pack>::buttonHeight);
        break;
    // The download button gets no bounds here because it is not a child of the row in this mode.
    case Mode::packRow:
        exitButton->setBounds(707, 6, 20, 20);
        favorite->setBounds(673, 6, 20, 20);
        break;
    }
}

template <typename T> void QXVPackRowBase<T>::mouseEnter(const juce::MouseEvent&)
{
    if (mode != Mode::header)
        dynamicLayer->repaint();
}

template <typename T> void QXVPackRowBase<T>::mouseExit(const juce::MouseEvent&)
{
    if (mode != Mode::header)
        dynamicLayer->repaint();
}

// Acts on the press, not the release. The menu test must come first: on macOS a ctrl-click counts
// both as a popup click and as a left press, and in the other order it would open the pack.
// Headers take no clicks of their own, since their pack is already open.
template <typename T> void QXVPackRowBase<T>::mouseDown(const juce::MouseEvent& e)
{
    if (mode == Mode::header || pack.uuid.empty())
        return;
    if (e.mods.isPopupMenu())
        showMenu(e.getEventRelativeTo(this).getPosition());
    else if (e.mods.isLeftButtonDown())
        openPack();
    repaint();
}

template <typename T> void QXVPackRowBase<T>::showMenu(juce::Point<int> position)
{
    auto* content = backendContentOf<T>(getProcessorInterface());
    // The menu entry is shown in any case but enabled only if at least one item is downloaded and
    // the content object does not protect the pack.
    const bool removable = downloadButton->getDownloadedCount() > 0 && content != nullptr &&
                           !content->isProtectedFromRemoval(pack.uuid);
    juce::PopupMenu menu;
    menu.addItem(1, "Delete pack", removable);
    // The uuid is copied because the menu is asynchronous. The row may show another pack by the
    // time an entry is chosen, and the deletion must hit the pack the menu was opened for.
    const auto uuid = pack.uuid;
    juce::Component::SafePointer<QXVPackRowBase> self(this);
    QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this, position,
                          [self, uuid](int chosen)
                          {
                              if (self == nullptr || chosen != 1)
                                  return;
                              if (auto* owner = backendContentOf<T>(self->getProcessorInterface()))
                                  owner->removePackFromLibrary(uuid);
                              self->repaint();
                          });
}

// Refreshes a user pack from the database after the preset folders were scanned again. The job
// reads into its own Pack and touches no component; the result travels to the message thread
// through callAsync, and only there is the row tested and changed. Factory packs return at once.
template <typename T> void QXVPackRowBase<T>::rereadUserPack()
{
    if (pack.factory || pack.uuid.empty())
        return;
    auto* processorInterface = getProcessorInterface();
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
    if (database == nullptr || pools == nullptr)
        return;
    // Read in a job; the answer is taken while the row still shows that pack.
    juce::Component::SafePointer<QXVPackRowBase> self(this);
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "Browser User Pack",
                      [database, uuid = pack.uuid, self]
                      {
                          auto* records = database->getRecords();
                          auto fresh = std::make_shared<Pack>();
                          if (records == nullptr || !records->template getRecord<Pack>(uuid, *fresh))
                              return;
                          juce::MessageManager::callAsync(
                              [self, uuid, fresh]
                              {
                                  // The row may have been deleted or given another pack while the
                                  // job ran, so both are checked before the answer is taken.
                                  if (self != nullptr && self->pack.uuid == uuid && !self->pack.factory)
                                      self->takeRereadPack(*fresh);
                              });
                      },
                      0),
                  {}, {});
}

// Takes over the new record for the pack already shown. Row index, count, favourite and download
// button keep their values, while the badge, pictures and texts are renewed because the name or
// picture file may have changed.
template <typename T> void QXVPackRowBase<T>::takeRereadPack(const Pack& fresh)
{
    pack = fresh;
    staticLayer->getBadge().setPack(pack);
    dynamicLayer->loadImages();
    staticLayer->repaint();
}

template <typename T> void QXVPackRowBase<T>::handleRowMessage(const QXVMessage* message)
{
    const auto& name = message->name;
    if (name == QXVMessageNames::FACTORY_CONTENT_FOLDER_LOCATED)
    {
        staticLayer->repaint();
        dynamicLayer->loadImages();
        return;
    }
    if (name == QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE)
    {
        // Only the preset rows do anything with this message. For samples and wavetables the call
        // is left out at compile time.
        if constexpr (std::is_same_v<T, QXVDBPreset>)
            rereadUserPack();
        return;
    }
    // The image messages carry the content kind in value2 and a uuid in value1. The void check is
    // needed because an empty juce::var converts to 0 and would otherwise pass as kind 0.
    if (!hasData || static_cast<int>(message->value2) != kind || message->value2.isVoid())
        return;
    const auto first = message->value1.toString();
    if (name == QXVMessageNames::PACK_IMAGE_DOWNLOADED)
    {
        if (first == utf8(pack.uuid))
            dynamicLayer->loadImages();
    }
    else if (name == QXVMessageNames::AUTHOR_IMAGE_DOWNLOADED)
    {
        // Several packs can share an author, so each row compares its own author id and reloads
        // independently.
        if (first == utf8(pack.author_id))
            dynamicLayer->loadImages();
    }
}

template <typename P>
QXVPackRowContainer<P>::QXVPackRowContainer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), row(std::make_unique<QXVPackRowBase<Content>>(
                                            processorInterface, QXVPackRowBase<Content>::Mode::packList))
{
    // This wrapper only gives the pack list a component per row. It is parameterised by the pack
    // type, while the row inside needs the matching content type, hence Content. The inner row
    // fills it completely and draws its own shadow.
    getShadow().setDrawingEnabled(false, false);
    addAndMakeVisible(*row);
}

template <typename P> QXVPackRowContainer<P>::~QXVPackRowContainer()
{
    row.reset();
}

template <typename P> void QXVPackRowContainer<P>::resized()
{
    row->setBounds(getLocalBounds());
}

// ================================================================ record parts

template <typename T>
void QXVRowPartialBase<T>::setRecord(const QXVDBContentEntry<T>& newEntry, int row, bool isSelected)
{
    // Skips the refresh if record, downloaded flag, pack count, row and selection are unchanged.
    // The comparison is with the stored entry, whose downloaded flag a record row may have
    // corrected from disk. A stored entry without a uuid does not match, so a blank part is
    // refreshed on each call.
    if (newEntry.record.uuid == entry.record.uuid && newEntry.record.downloaded == entry.record.downloaded &&
        newEntry.packDownloadedCount == entry.packDownloadedCount && row == rowIndex &&
        isSelected == selected && !entry.record.uuid.empty())
        return;
    rowIndex = row;
    // A caller may pass the part's own entry back in, and copying an object onto itself is
    // avoided.
    if (&newEntry != &entry)
        entry = newEntry;
    selected = isSelected;
    recordChanged();
}

template <typename T>
QXVBrowserLoadToButton<T>::QXVBrowserLoadToButton(QXVProcessorInterface* processorInterface)
    : QXVButton(processorInterface), processor(processorInterface)
{
    QXVComponent::setCachedImageEnabled(*this, true);
    setStyle(QXVButtonLook::FlatSVGText);
    setClickingTogglesState(false);
    style->colourOff = QXVPalette::grey4;
    style->colourOffOver = QXVPalette::grey2;
    style->colourOn = QXVPalette::violet2;
    style->colourOnOver = QXVPalette::violet1;
    suppressClickOnDoubleClick = true;
    onClick = [this] { dispatch(); };
    // Only target 17, the preset "Load" button, reacts to a double click, by asking for the Play
    // page. The loading itself is the work of onClick.
    onDoubleClick = [this](const juce::MouseEvent&)
    {
        if (target == 17)
            post(processor, QXVMessageNames::SHOW_VIEW, QXVMainPage::Play, {}, {}, {});
    };
}

template <typename T> QXVBrowserLoadToButton<T>::~QXVBrowserLoadToButton() = default;

// The target numbers are shared with the icon switch in setTarget() and with dispatchMessageFor().
// A new target needs a case in each; an unknown number gives an empty label here.
template <typename T> juce::String QXVBrowserLoadToButton<T>::labelFor(int target)
{
    switch (target)
    {
    case 0:
        return "Wavetable 1";
    case 1:
        return "Wavetable 2";
    case 2:
        return "Granular";
    case 4:
        return "Sampler";
    case 17:
        return "Load";
    default:
        return {};
    }
}

template <typename T>
void QXVBrowserLoadToButton<T>::setTarget(const QXVDBContentEntry<T>* newEntry, int newTarget)
{
    // Stores a pointer, not a copy, so a later click loads whatever record the owner's entry holds
    // at that moment. The entry must therefore outlive the button; the record row passes its own
    // member and owns the button. The pointer is renewed before the early return, so an unchanged
    // target still gets the new entry.
    entry = newEntry;
    if (newTarget == target)
        return;
    target = newTarget;
    if (auto* textStyle = dynamic_cast<QXVBS_FlatSVGText*>(style.get()))
    {
        textStyle->textFont = QXVFonts::inter10();
        textStyle->groupJustification = juce::Justification::centredLeft;
        textStyle->offsetX = 6;
        textStyle->iconWidth = 27;
    }
    const void* svg = nullptr;
    int size = 0;
    switch (target)
    {
    case 0:
        svg = QXVBinaryData::wavetable_tab_icon_svg;
        size = QXVBinaryData::wavetable_tab_icon_svgSize;
        break;
    case 1:
        svg = QXVBinaryData::wavetable_tab_icon_2_svg;
        size = QXVBinaryData::wavetable_tab_icon_2_svgSize;
        break;
    case 2:
        svg = QXVBinaryData::browser_grains_icon_svg;
        size = QXVBinaryData::browser_grains_icon_svgSize;
        break;
    case 4:
        svg = QXVBinaryData::sampler_tab_icon_svg;
        size = QXVBinaryData::sampler_tab_icon_svgSize;
        break;
    case 17:
        svg = QXVBinaryData::browser_preset_icon_svg;
        size = QXVBinaryData::browser_preset_icon_svgSize;
        break;
    default:
        break;
    }
    // A target without an icon keeps the present text and icon.
    if (svg != nullptr)
    {
        setButtonText(labelFor(target));
        style->icon = QXVSvg(svg, static_cast<size_t>(size));
        // The two wavetable icons are line drawings and are coloured through their strokes, the
        // others through their fills. The wrong mode would leave the state colours without effect
        // on the visible shapes.
        style->icon.recolourMode = target == 0 || target == 1 ? QXVSvg::strokeOnly : QXVSvg::fillOnly;
    }
    repaint();
}

// Loads the record into the button's target. A preset bound for the global preset message goes to
// the preset manager, anything else to the content object, which receives the target's message
// along with name and uuid. The 0 asks for the content itself; the preview player passes 1 in the
// same place.
template <typename T> void QXVBrowserLoadToButton<T>::dispatch()
{
    if (entry == nullptr || entry->record.uuid.empty())
        return;
    const auto message = dispatchMessageFor(target);
    const auto& record = entry->record;
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    // An ordinary if, not if constexpr, so both branches must compile for each content type even
    // though only presets can take the first.
    if (std::is_same_v<T, QXVDBPreset> && presets != nullptr &&
        message == QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET)
        // Its record is read off the message thread (a held library keeps the window free).
        presets->getPresetActions().loadLibraryPreset(utf8(record.name), utf8(record.uuid));
    else if (auto* content = processor != nullptr && processor->getBackendContentManager() != nullptr
                                 ? processor->getBackendContentManager()->template getBackendContent<T>()
                                 : nullptr)
        content->dispatchContent(utf8(record.name), utf8(record.uuid), 0, message);
    track(processor, "browser_load_to",
          {{"id", record.uuid},
           {"name", nameForAnalytics(record.name, record.factory).toStdString()},
           {"content_type", record.taggable_type},
           {"dispatch_event", message.toStdString()},
           {"source", "stream"}});
}

// Filters the request queue down to downloads of one content type; the cast gives null for other
// requests and those are skipped. The returned shared pointers keep the requests alive while the
// caller looks at them. A null manager gives an empty list.
template <typename T>
std::vector<std::shared_ptr<QXVContentDownloadRequest<T>>>
getActiveContentDownloads(QXVRequestManager* manager)
{
    std::vector<std::shared_ptr<QXVContentDownloadRequest<T>>> found;
    if (manager == nullptr)
        return found;
    for (auto& request : manager->getQueuedRequests())
        if (auto download = std::dynamic_pointer_cast<QXVContentDownloadRequest<T>>(request))
            found.push_back(std::move(download));
    return found;
}

template <typename T>
QXVBrowserDownload<T>::QXVBrowserDownload(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), button(std::make_unique<QXVButton>(processorInterface))
{
    getShadow().setDrawingEnabled(false, false);
    spinner.imageData = QXVBinaryData::download_icon_animation_png;
    spinner.imageDataSize = QXVBinaryData::download_icon_animation_pngSize;
    // Frames are 88 px high and drawn at a quarter of that, 22 px, which is also the upper limit
    // for the spinner's side in resized().
    spinner.frameHeight = 88;
    spinner.numFrames = 34;
    spinner.downscale = 4;
    spinner.framesPerSecond = 33; // one frame every 30 ms
    spinner.setInterceptsMouseClicks(false, false);
    setUpIconButton(*button, QXVBinaryData::browser_download_icon_svg,
                    QXVBinaryData::browser_download_icon_svgSize, QXVPalette::browserRowIcons::downloadOff,
                    QXVPalette::browserRowIcons::downloadOffOver, QXVPalette::browserRowIcons::downloadOn,
                    QXVPalette::browserRowIcons::downloadOnOver);
    button->style->icon.recolourMode = QXVSvg::strokeOnly;
    button->onClick = [this] { startDownload(); };
    addChildComponent(*button);
    addChildComponent(spinner);
    for (const char* name :
         {QXVMessageNames::CONTENT_DOWNLOAD_STARTING, QXVMessageNames::CONTENT_DOWNLOAD_FAILED,
          QXVMessageNames::NETWORK_CONNECTION_GAINED, QXVMessageNames::NETWORK_CONNECTION_LOST})
        listenForMessage(name);
}

template <typename T> QXVBrowserDownload<T>::~QXVBrowserDownload()
{
    unlistenAll();
}

// Only state 0 starts a download, so clicks during a download or on content already on disk do
// nothing. The dispatch carries an empty message, unlike the load buttons, which name the one for
// their target.
template <typename T> void QXVBrowserDownload<T>::startDownload()
{
    if (downloadState != 0 || this->entry.record.uuid.empty())
        return;
    const auto& record = this->entry.record;
    auto* processorInterface = getProcessorInterface();
    if (auto* manager =
            processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr)
        if (auto* content = manager->template getBackendContent<T>())
            content->dispatchContent(utf8(record.name), utf8(record.uuid), 0, {});
    // The state changes at once, without waiting for CONTENT_DOWNLOAD_STARTING, so a quick second
    // click is already turned away. A failure message puts it back to 0.
    setDownloadState(1);
    track(processorInterface, "download_content",
          {{"id", record.uuid},
           {"name", nameForAnalytics(record.name, record.factory).toStdString()},
           {"content_type", record.taggable_type},
           {"source", "stream"}});
}

// State 0 offers the download, 1 shows the spinner and 2 shows the button in its on colours for
// content already there. Both parts are hidden first, so exactly one is visible afterwards. The
// toggle is set without notification, because this only displays a result and must not act like a
// click.
template <typename T> void QXVBrowserDownload<T>::setDownloadState(int state)
{
    button->setVisible(false);
    spinner.setVisible(false);
    downloadState = state;
    spinner.frameIndex = 0;
    if (state == 1)
    {
        spinner.setVisible(true);
        spinner.start();
    }
    else
    {
        spinner.stop();
        button->setVisible(true);
        button->setToggleState(state == 2, juce::dontSendNotification);
    }
}

template <typename T> void QXVBrowserDownload<T>::recordChanged()
{
    const auto& record = this->entry.record;
    bool requested = false;
    auto* processorInterface = getProcessorInterface();
    // The queue is searched because the download may have been started while another row, or none,
    // showed this record. Only requests of kind 0 count, so fetching a preview does not set this
    // spinner going.
    for (const auto& request : getActiveContentDownloads<T>(
             processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr))
        if (request->assetKind == 0 && request->contentUuid == utf8(record.uuid))
            requested = true;
    // Content that is present wins over a queued request. For a factory record with no file and a
    // false downloaded flag, a queued request gives state 1 and an empty queue state 0.
    if ((record.factory && isFileWithData(contentFileOf<T>(processorInterface, record.uuid, 0))) ||
        record.downloaded)
        setDownloadState(2);
    else
        setDownloadState(requested ? 1 : 0);
    setEnabled(isConnected(processorInterface));
}

template <typename T> void QXVBrowserDownload<T>::resized()
{
    button->setBounds(getLocalBounds());
    const int side = juce::jmin(getWidth(), getHeight(), 22);
    spinner.setBounds(getLocalBounds().withSizeKeepingCentre(side, side));
}

template <typename T> void QXVBrowserDownload<T>::handleMessage(const QXVMessage* message)
{
    const auto& name = message->name;
    if (name == QXVMessageNames::NETWORK_CONNECTION_GAINED ||
        name == QXVMessageNames::NETWORK_CONNECTION_LOST)
    {
        setEnabled(isConnected(getProcessorInterface()));
        return;
    }
    const auto& uuid = this->entry.record.uuid;
    // value3 tells content (0) from preview (1). A void value also converts to 0, so it has to be
    // ruled out separately. Success is not handled here: the record row receives that message,
    // updates the downloaded flag and passes the record down again.
    if (uuid.empty() || message->value1.toString() != utf8(uuid) || static_cast<int>(message->value3) != 0 ||
        message->value3.isVoid())
        return;
    if (name == QXVMessageNames::CONTENT_DOWNLOAD_STARTING)
        setDownloadState(1);
    else if (name == QXVMessageNames::CONTENT_DOWNLOAD_FAILED)
        setDownloadState(0);
}

// ---------------------------------------------------------------- preview

template <typename T>
QXVBrowserPreviewPlayer<T>::QXVBrowserPreviewPlayer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), playButton(std::make_unique<QXVButton>(processorInterface)),
      stopButton(std::make_unique<QXVButton>(processorInterface))
{
    getShadow().setDrawingEnabled(false, false);
    QXVComponent::setCachedImageEnabled(*this, true);
    setUpIconButton(*playButton, QXVBinaryData::browser_play_icon_svg,
                    QXVBinaryData::browser_play_icon_svgSize, QXVPalette::browserRowIcons::playOff,
                    QXVPalette::browserRowIcons::playOffOver, QXVPalette::browserRowIcons::playOn,
                    QXVPalette::browserRowIcons::playOnOver);
    setUpIconButton(*stopButton, QXVBinaryData::browser_pause_icon_svg,
                    QXVBinaryData::browser_pause_icon_svgSize, QXVPalette::browserRowIcons::pauseOff,
                    QXVPalette::browserRowIcons::pauseOffOver, QXVPalette::browserRowIcons::pauseOn,
                    QXVPalette::browserRowIcons::pauseOnOver);
    playButton->onClick = [this] { play(); };
    stopButton->onClick = [this] { postAudioPreviewStop(getProcessorInterface()); };
    addAndMakeVisible(*playButton);
    addChildComponent(*stopButton);
    spinner.imageData = QXVBinaryData::play_load_animation_png;
    spinner.imageDataSize = QXVBinaryData::play_load_animation_pngSize;
    // Frames are 600 px high and scaled down by 16. resized() uses the same figures as a limit,
    // where 600 / 16 is an integer division and gives 37.
    spinner.frameHeight = 600;
    spinner.numFrames = 32;
    spinner.downscale = 16;
    spinner.framesPerSecond = 33;
    spinner.setInterceptsMouseClicks(false, false);
    addChildComponent(spinner);
    for (const char* name :
         {QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED,
          QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
          QXVMessageNames::CONTENT_DOWNLOAD_FAILED})
        listenForMessage(name);
}

template <typename T> QXVBrowserPreviewPlayer<T>::~QXVBrowserPreviewPlayer()
{
    unlistenAll();
    // Stops the frame callback as well as the messages, since a player destroyed while loading or
    // playing would still have it running.
    setCallVBlankCallback(false);
}

// There is one preview node for the whole plug-in, so playing alone is not enough: the node must
// also hold this record's uuid. This lets a recycled row recognise a preview that was started
// before it showed the record.
template <typename T> bool QXVBrowserPreviewPlayer<T>::isPlayingThis() const
{
    auto* node = previewNode(getProcessorInterface());
    return node != nullptr && node->isPlaying() && !this->entry.record.uuid.empty() &&
           node->getContentId() == utf8(this->entry.record.uuid);
}

// Switches between play button, spinner and stop button, one of which is shown at a time. The
// cached image is used only while idle, because the moving playhead would force it to be rebuilt
// each frame; the frame callback runs only in the other two looks.
template <typename T> void QXVBrowserPreviewPlayer<T>::setLook(Look newLook)
{
    look = newLook;
    const bool idle = look == Look::idle;
    QXVComponent::setCachedImageEnabled(*this, idle);
    setCallVBlankCallback(!idle);
    playButton->setVisible(idle);
    stopButton->setVisible(look == Look::playing);
    spinner.frameIndex = 0;
    if (look == Look::loading)
    {
        spinner.setVisible(true);
        spinner.start();
    }
    else
    {
        spinner.stop();
        spinner.setVisible(false);
    }
    repaint();
}

// Starts this record's preview. The player shows the spinner until
// AUDIO_PREVIEW_NODE_STARTED_PLAYBACK arrives with its uuid, or until a stop or a failed preview
// download returns it to idle.
template <typename T> void QXVBrowserPreviewPlayer<T>::play()
{
    auto* processorInterface = getProcessorInterface();
    // The stop message silences any running preview and sets the other players to idle. This
    // player is left out because its own handler would also answer with idle and could wipe out
    // the loading look set next.
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessageIgnoringListener(this, QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});
    setLook(Look::loading);
    const auto& record = this->entry.record;
    if (auto* manager =
            processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr)
        if (auto* content = manager->template getBackendContent<T>())
            content->dispatchContent(utf8(record.name), utf8(record.uuid), 1,
                                     QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
}

// Decides whether the player is shown at all. It needs usable waveform levels and a source for the
// sound: the cloud, a preview file or the content file. Both are looked for only on factory
// records, so user content has no player and the row draws a plain bar instead.
template <typename T> void QXVBrowserPreviewPlayer<T>::updateAvailability()
{
    const auto& record = this->entry.record;
    auto* processorInterface = getProcessorInterface();
    const bool cloud = isCloudMode(processorInterface);
    bool previewOnDisk = false, contentOnDisk = false;
    if (record.factory && !record.uuid.empty())
    {
        previewOnDisk = isFileWithData(contentFileOf<T>(processorInterface, record.uuid, 1));
        const auto file = contentFileOf<T>(processorInterface, record.uuid, 0);
        contentOnDisk = file != juce::File() && file.existsAsFile();
    }
    bool waveform = false;
    levels.clear();
    if (record.factory)
    {
        auto all = levelsOf(record.thumbnail_levels);
        // Kinds marked exactLevels need precisely 200 levels; the others need at least two. If the
        // test fails, levels stays empty and paint() returns early.
        if constexpr (QXVRowKind<T>::exactLevels)
            waveform = all.size() == 200;
        else
            waveform = all.size() >= 2;
        if (waveform)
            levels = std::move(all);
    }
    setVisible(waveform && (cloud || previewOnDisk || contentOnDisk));
}

template <typename T> void QXVBrowserPreviewPlayer<T>::recordChanged()
{
    // A recycled player may carry the loading or playing look of its previous record, so the look
    // is derived afresh from what the node plays now.
    if (isPlayingThis())
        setLook(Look::playing);
    else
        setLook(Look::idle);
    updateAvailability();
}

// Splits the width into 20 % for the button, then the waveform, then a 7 % margin at the right.
// For 200 x 56 the button is 40 wide and the waveform starts at x 40 with a width of 200 - 40 - 14
// = 146; its top is at 17 and its height 56 - 34 = 22.
template <typename T> void QXVBrowserPreviewPlayer<T>::resized()
{
    const int w = getWidth(), h = getHeight();
    const int buttonWidth = juce::jmin(w, juce::roundToInt(0.2 * w));
    playButton->setBounds(0, 0, buttonWidth, h);
    stopButton->setBounds(0, 0, buttonWidth, h);
    const int side = juce::jmin(buttonWidth, h, 600 / 16);
    spinner.setBounds(juce::Rectangle<int>(0, 0, buttonWidth, h).withSizeKeepingCentre(side, side));
    const int x = juce::jmin(juce::roundToInt(0.2 * w), w);
    const int y = juce::roundToInt(0.3 * h);
    const int width = juce::jmax(0, w - x - juce::jmin(w - x, juce::roundToInt(0.07 * w)));
    waveformArea = {x, y, width, juce::jmax(0, h - 2 * y)};
}

template <typename T> void QXVBrowserPreviewPlayer<T>::paint(juce::Graphics& g)
{
    if (levels.empty())
        return;
    // A value of -1 means this record is not playing: the lit centre line is skipped and no column
    // counts as passed. A preview of length 0 gives progress 0 and avoids the division.
    double progress = -1.0;
    if (isPlayingThis())
    {
        auto* node = previewNode(getProcessorInterface());
        const int length = node->getSampleLength();
        progress =
            length > 0 ? juce::jlimit(0.0, 1.0, static_cast<double>(node->getPlayPosition()) / length) : 0.0;
    }
    const int x0 = waveformArea.getX(), w = waveformArea.getWidth();
    const float y0 = static_cast<float>(waveformArea.getY()),
                b = static_cast<float>(waveformArea.getHeight());
    const float c = y0 + std::floor(b / 2.0f);
    const juce::Colour dim(QXVPalette::browserRowIcons::waveformDim), lit(accent);
    g.setColour(dim);
    g.drawHorizontalLine(juce::roundToInt(c), static_cast<float>(x0), static_cast<float>(x0 + w));
    if (progress >= 0.0)
    {
        g.setColour(lit);
        g.drawHorizontalLine(juce::roundToInt(c), static_cast<float>(x0),
                             static_cast<float>(x0 + w * progress));
    }
    const auto last = static_cast<double>(levels.size() - 1);
    // Draws one vertical line per pixel column and picks the nearest level for it. With 200 levels
    // and a width of 146, column 73 has t = 73 / 145 = 0.503, and 0.503 * 199 rounds to level 100.
    // At a progress of 0.6 that column is lit, since 0.6 is greater than t.
    for (int i = 0; i < w; ++i)
    {
        const double t = w > 1 ? static_cast<double>(i) / (w - 1) : 0.0;
        const float value = levels[static_cast<size_t>(juce::roundToInt(t * last))];
        g.setColour(progress > t ? lit : dim);
        // The extra 0.001 keeps the bottom below the top when the level is 0; JUCE draws nothing
        // for a line without height.
        g.drawVerticalLine(x0 + i, c - value * b / 2.0f, c + value * b / 2.0f + 0.001f);
    }
}

template <typename T> void QXVBrowserPreviewPlayer<T>::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    // The record row forwards presses from elsewhere on its card, so the point may lie outside
    // this component. Such a press misses the waveform and plays or stops the preview.
    const auto p = e.getEventRelativeTo(this).getPosition();
    if (waveformArea.contains(p) && isPlayingThis())
    {
        // Seeks to the clicked fraction of the waveform: with an area starting at x 40 and 146
        // wide, a press at x 113 gives 73 / 146 = 0.5. The jmax avoids a division by zero.
        if (auto* node = previewNode(getProcessorInterface()))
            node->seekToFraction(static_cast<double>(p.x - waveformArea.getX()) /
                                 juce::jmax(1, waveformArea.getWidth()));
        return;
    }
    // While loading, the play button is hidden as well, so a press then posts a stop and cancels
    // the waiting.
    if (playButton->isVisible())
        play();
    else
        postAudioPreviewStop(getProcessorInterface());
}

template <typename T> void QXVBrowserPreviewPlayer<T>::vBlankCallback(double)
{
    // Only the waveform changes while playing, so the button area is not repainted with each
    // frame.
    if (look == Look::playing)
        repaint(waveformArea);
}

template <typename T> void QXVBrowserPreviewPlayer<T>::handleMessage(const QXVMessage* message)
{
    const auto& name = message->name;
    const auto uuid = utf8(this->entry.record.uuid);
    if (name == QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK)
    {
        if (uuid.isNotEmpty() && message->value1.toString() == uuid)
            setLook(Look::playing);
        else if (look != Look::loading)
            setLook(Look::idle);
    }
    else if (name == QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED)
    {
        if (look != Look::loading)
            setLook(Look::idle);
    }
    else if (name == QXVMessageNames::AUDIO_PREVIEW_NODE_STOP)
    {
        setLook(Look::idle);
    }
    else if (name == QXVMessageNames::CONTENT_DOWNLOAD_FAILED)
    {
        // value3 must be 1, the preview asset. A failed download of the content itself is shown by
        // the download button and leaves the player alone.
        if (uuid.isNotEmpty() && message->value1.toString() == uuid && !message->value3.isVoid() &&
            static_cast<int>(message->value3) == 1)
            setLook(Look::idle);
    }
    else if (name == QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED)
    {
        updateAvailability();
    }
}

// ---------------------------------------------------------------- pack image

template <typename T>
QXVPackImageButton<T>::QXVPackImageButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    QXVComponent::setCachedImageEnabled(*this, true);
    getShadow().setDrawingEnabled(false, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    setRepaintsOnMouseActivity(true);
    // The message's contents are not examined: any finished pack picture makes this button look up
    // its own file again.
    messageHandler = [this](const QXVMessage*) { reloadImage(); };
    listenForMessage(QXVMessageNames::PACK_IMAGE_DOWNLOADED);
    listenForMessage(QXVMessageNames::FACTORY_CONTENT_FOLDER_LOCATED);
}

template <typename T> QXVPackImageButton<T>::~QXVPackImageButton()
{
    unlistenAll();
}

template <typename T> void QXVPackImageButton<T>::setEntry(const QXVDBContentEntry<T>& newEntry, int row)
{
    // Compared before the entry is replaced. The row index belongs to the test, so the same pack
    // moved to another row looks its picture up again. The first call, with an empty stored uuid,
    // counts as a new pack.
    const bool samePack =
        row == rowIndex && newEntry.pack.uuid == entry.pack.uuid && !entry.pack.uuid.empty();
    entry = newEntry;
    rowIndex = row;
    backendPack = entry.pack.factory;
    getShadow().setDrawingEnabled(backendPack, false);
    if (!samePack)
        reloadImage();
    repaint();
}

// Works like DynamicLayers::loadImages(): the picture is cleared, the run gets a number, and a
// late answer counts only if that number is still current. With no file or no answer yet the image
// stays invalid and paint() shows a placeholder.
template <typename T> void QXVPackImageButton<T>::reloadImage()
{
    const int generation = ++loadGeneration;
    image = {};
    auto* processorInterface = getProcessorInterface();
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    if (manager != nullptr && !entry.pack.uuid.empty())
    {
        const auto file =
            backendPack
                ? manager->template getImageFile<typename QXVContentKind<T>::Pack>(utf8(entry.pack.uuid))
                : userPackImageFile(entry.pack.uuid, entry.pack.name);
        juce::Component::SafePointer<QXVPackImageButton> self(this);
        if (file != juce::File() && file.existsAsFile())
            image = ImageCache::lookUp(processorInterface, file, backendPack, this,
                                       [self, generation]
                                       {
                                           if (self != nullptr && self->loadGeneration == generation)
                                               self->reloadImage();
                                       });
    }
    repaint();
}

template <typename T> void QXVPackImageButton<T>::setRowState(int state)
{
    if (state == rowState)
        return;
    rowState = state;
    repaint();
}

template <typename T> void QXVPackImageButton<T>::setPackFilterMode(int mode)
{
    if (mode == packFilterMode)
        return;
    packFilterMode = mode;
    repaint();
}

template <typename T> void QXVPackImageButton<T>::resized()
{
    outline.clear();
    outline.addRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
    getShadow().setShadowPath(outline);
}

template <typename T> void QXVPackImageButton<T>::paint(juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    const bool over = isMouseOverOrDragging();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // In states 1 and 3 the container shows a pack row under the record, and this button becomes
    // the control that closes it. A chevron replaces the picture, and mouseDown() posts the exit
    // message instead of the image click.
    if (rowState == 1 || rowState == 3)
    {
        auto lighten = [over](juce::uint32 argb)
        {
            juce::Colour c(argb);
            if (!over)
                return c;
            // On hover each channel moves two sevenths of the way towards white: 100 becomes 255 -
            // 155 * 0.714 = 144.
            auto up = [](juce::uint8 v)
            { return static_cast<juce::uint8>(255.0f - (255.0f - v) * 0.71428573f); };
            return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()));
        };
        g.setColour(lighten(QXVPalette::browserRowIcons::expandFill));
        g.fillAll();
        juce::Path chevron;
        chevron.startNewSubPath(15.67f, 18.83f);
        chevron.lineTo(w / 2.0f, h - 18.83f);
        chevron.lineTo(w - 15.67f, 18.83f);
        g.setColour(lighten(QXVPalette::browserRowIcons::expandChevron));
        g.strokePath(chevron, juce::PathStrokeType(2.0f));
        return;
    }
    juce::Image shown = image;
    if (shown.isValid())
    {
        // A bright ground goes under a real picture, so transparent parts do not let the row show
        // through.
        g.setColour(juce::Colour(textBright));
        g.fillAll();
    }
    else
    {
        shown = backendPack
                    ? QXVEmbeddedImages::get(QXVBinaryData::Missing_Image_png,
                                             QXVBinaryData::Missing_Image_pngSize)
                    : QXVEmbeddedImages::get(QXVBinaryData::User_Pack_png, QXVBinaryData::User_Pack_pngSize);
    }
    drawPackImage(g, shown, getLocalBounds().toFloat(), backendPack);
    // Filter mode 3 means the search is already limited to one pack. Clicking the picture would
    // narrow nothing further, so the hover veil is left out.
    if (over && packFilterMode != 3)
    {
        g.setColour(QXVPalette::grey1.withAlpha(static_cast<juce::uint8>(0x40)));
        g.fillAll();
    }
    if (entry.record.recently_published)
    {
        g.setColour(QXVPalette::yellow1);
        // The strip fills the bottom 9 px of a 44 px button, the size that a 61 px record row
        // gives it: 61 - 5 for the card, less 12.
        g.fillRect(0, 35, 44, 9);
        g.setColour(QXVPalette::grey11);
        g.setFont(QXVFonts::inter8());
        g.drawText("New", juce::Rectangle<int>(0, 35, 44, 9), juce::Justification::centred, false);
    }
}

template <typename T> void QXVPackImageButton<T>::mouseDown(const juce::MouseEvent&)
{
    constexpr int kind = QXVRowKind<T>::kind;
    if (rowState == 1 || rowState == 3)
        post(getProcessorInterface(), QXVMessageNames::PACK_EXIT_CLICKED, kind, rowIndex, {}, {});
    else
        post(getProcessorInterface(), QXVMessageNames::PACK_IMAGE_CLICKED, kind, rowIndex, packFilterMode,
             {});
}

// ---------------------------------------------------------------- record row

template <typename T>
QXVPrimaryRecordRow<T>::QXVPrimaryRecordRow(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack4);
    packImage = std::make_unique<QXVPackImageButton<T>>(processorInterface);
    player = std::make_unique<QXVBrowserPreviewPlayer<T>>(processorInterface);
    favorite = std::make_unique<QXVBrowserFavorite<T>>(processorInterface);
    download = std::make_unique<QXVBrowserDownload<T>>(processorInterface);
    loadButton1 = std::make_unique<QXVBrowserLoadToButton<T>>(processorInterface);
    loadButton2 = std::make_unique<QXVBrowserLoadToButton<T>>(processorInterface);
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{packImage.get(), player.get(), favorite.get(),
                                                 download.get(), loadButton1.get(), loadButton2.get()})
    {
        addAndMakeVisible(*part);
        // The row also listens to its parts and their children, so moving the mouse over a button
        // repaints the hover outline. Presses on the parts arrive through the same route, and
        // mouseDown() filters them out by eventComponent.
        part->addMouseListener(this, true);
    }
    // The hidden second button also serves as a flag: load() and resized() read its visibility to
    // choose between one and two targets.
    if constexpr (QXVRowKind<T>::secondTarget == noTarget)
        loadButton2->setVisible(false);
    for (const char* name :
         {QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS, QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
          QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED, QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED,
          QXVMessageNames::PRESET_LOAD_FINISHED})
        listenForMessage(name);
    listenForMessage(QXVMessageNames::newWavetableLoaded(1));
    listenForMessage(QXVMessageNames::newWavetableLoaded(2));
}

template <typename T> QXVPrimaryRecordRow<T>::~QXVPrimaryRecordRow()
{
    // Messages stop first, since the handler reaches into the parts. The parts go before the
    // entry, which the load buttons point to.
    unlistenAll();
    tags.clear();
    loadButton2.reset();
    loadButton1.reset();
    player.reset();
    download.reset();
    favorite.reset();
    packImage.reset();
}

template <typename T> juce::String QXVPrimaryRecordRow<T>::getTitleLine() const
{
    const auto& record = this->entry.record;
    return utf8(record.display_name.empty() ? record.name : record.display_name).trim();
}

template <typename T> juce::String QXVPrimaryRecordRow<T>::getRowTitle() const
{
    return getTitleLine();
}

// Factory records show their last subcategory tag; user records show the name of their pack.
template <typename T> juce::String QXVPrimaryRecordRow<T>::getSecondLine() const
{
    if (this->entry.record.factory)
        return lastTagOfType(tags, QXVRowKind<T>::subcategoryTagType);
    return utf8(this->entry.pack.name).trim();
}

template <typename T> juce::String QXVPrimaryRecordRow<T>::getKeyLine() const
{
    if constexpr (QXVRowKind<T>::hasKeyAndTempo)
        return keyText(this->entry.record.key_root, this->entry.record.factory, tags);
    else
        return "-";
}

template <typename T> juce::String QXVPrimaryRecordRow<T>::getTempoLine() const
{
    if constexpr (QXVRowKind<T>::hasKeyAndTempo)
        return tempoText(this->entry.record.bpm, tags);
    else
        return "-";
}

template <typename T> void QXVPrimaryRecordRow<T>::recordChanged()
{
    auto& e = this->entry;
    // Tags come with the entry (the content list fills a page's tags in one job).
    tags = e.tags;
    // For factory records the disk decides, not the flag that came with the entry. The result is
    // written back into the entry, so the download button and the context menu work with it. It
    // has to happen before the parts receive the entry, because their setRecord() compares this
    // flag.
    if (e.record.factory)
        e.record.downloaded = isFileWithData(contentFileOf<T>(getProcessorInterface(), e.record.uuid, 0));
    // A recycled row keeps its picture (and the "New" strip) only for the same pack in the same place.
    if (packImage->getRowIndex() != this->rowIndex || packImage->getPackUuid() != e.pack.uuid ||
        packImage->isBackendPack() != e.pack.factory || !packImage->getImage().isValid())
        packImage->setEntry(e, this->rowIndex);
    player->setRecord(e, this->rowIndex, this->selected);
    // In a list the list's page read gives the mark (also after a change); alone the part reads it in a job.
    favorite->setMarksFromOwner(favoriteLookup != nullptr);
    // There are three cases: no lookup, a lookup without an answer yet, and a known mark. Only the
    // last passes a value on; in the second the mark can follow later through setDetails().
    const auto known = favoriteLookup != nullptr ? favoriteLookup(e.record.uuid) : std::optional<bool>();
    if (known.has_value())
        favorite->setRecord(e.record, *known);
    else
        favorite->setRecord(e.record);
    download->setRecord(e, this->rowIndex, this->selected);
    loadButton1->setTarget(&this->entry, QXVRowKind<T>::firstTarget);
    loadButton2->setTarget(&this->entry, QXVRowKind<T>::secondTarget);
    updatePackFilterMode();
    updateLoadedHighlights();
    resized();
    repaint();
}

template <typename T> void QXVPrimaryRecordRow<T>::updatePackFilterMode()
{
    auto* search = searchOf<T>(getProcessorInterface());
    packImage->setPackFilterMode(search != nullptr && search->getQuery().pack.isNotEmpty() ? 3 : 0);
}

// Lights a load button when its target currently holds this record. Any of the loaded messages
// leads here, and each button asks about its own target, so loading something else also switches
// the old light off. The toggle is set without notification and repainted only on a change.
template <typename T> void QXVPrimaryRecordRow<T>::updateLoadedHighlights()
{
    const auto uuid = utf8(this->entry.record.uuid);
    for (auto* button : {loadButton1.get(), loadButton2.get()})
    {
        if (button->getTarget() == noTarget)
            continue;
        const bool held =
            uuid.isNotEmpty() && heldUuidFor(getProcessorInterface(), button->getTarget()) == uuid;
        if (button->getToggleState() != held)
        {
            button->setToggleState(held, juce::dontSendNotification);
            button->repaint();
        }
    }
}

template <typename T>
void QXVPrimaryRecordRow<T>::setDetails(const std::vector<QXVDBTag>& newTags,
                                        std::optional<bool> favoriteMark)
{
    // Late details only fill gaps: tags are taken if the entry came without any, and an empty list
    // changes nothing. The favourite mark is independent of the tags and applied whenever it has a
    // value.
    if (this->entry.tags.empty() && !newTags.empty())
    {
        this->entry.tags = newTags;
        tags = newTags;
        repaint();
    }
    if (favoriteMark.has_value())
        favorite->setRecord(this->entry.record, *favoriteMark);
}

template <typename T> void QXVPrimaryRecordRow<T>::setRowState(int state)
{
    packImage->setRowState(state);
}

template <typename T> void QXVPrimaryRecordRow<T>::load()
{
    if (this->entry.record.uuid.empty())
        return;
    // With a single target there is nothing to ask, so the click is passed straight on and takes
    // the same path as a press on the button.
    if (!loadButton2->isVisible())
    {
        loadButton1->triggerClick();
        return;
    }
    auto* processorInterface = getProcessorInterface();
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    // The question can stay open after the row is gone, so it holds SafePointers to the buttons
    // and a late answer then does nothing. The two callbacks and the two labels are both passed
    // with the second button first; keep the pairs in step.
    juce::Component::SafePointer<QXVBrowserLoadToButton<T>> second(loadButton2.get()),
        first(loadButton1.get());
    auto question = std::make_shared<QXVIssues::CancelConfirm>(
        processorInterface, getTitleLine(), "Where would you like to load this?", "",
        [second]
        {
            if (second != nullptr)
                second->triggerClick();
        },
        [first]
        {
            if (first != nullptr)
                first->triggerClick();
        },
        loadButton2->getButtonText(), loadButton1->getButtonText());
    // The size leaves out the zero that ends the string literal, which is not part of the SVG.
    question->icon = {loadQuestionIcon, sizeof(loadQuestionIcon) - 1};
    issues->addIssue(std::move(question), true, true);
}

template <typename T> void QXVPrimaryRecordRow<T>::resized()
{
    const int w = getWidth(), h = getHeight();
    cardBounds = {0, 0, w, h < 6 ? 0 : h - 5};
    cardOutline.clear();
    cardOutline.addRoundedRectangle(cardBounds.toFloat(), 9.0f);
    getShadow().setShadowPath(cardOutline);
    int x = 0;
    size_t column = 0;
    for (size_t i = 0; i < columnWidths.size(); ++i)
    {
        // Each column is cut to the space left, so a narrow row gives the rightmost columns less
        // width or none, but not a negative one. Entry 6 of the widths is an empty gap; it moves x
        // on but takes no column slot, so width 7 ends up in columns[6], the load buttons.
        const int width = juce::jmin(columnWidths[i], juce::jmax(0, w - x));
        if (i != 6) // the gap is no column
            columns[column++] = {x, 0, width, cardBounds.getHeight()};
        x += width;
    }
    const int cardHeight = cardBounds.getHeight();
    const int side = juce::jmax(0, cardHeight - 12);
    packImage->setBounds(columns[0].withSizeKeepingCentre(juce::jmin(side, columns[0].getWidth()), side));
    player->setBounds(columns[1]);
    favorite->setBounds(columns[4]);
    download->setBounds(columns[5]);
    const auto load = columns[6];
    const int bandHeight = juce::jmax(0, cardHeight - 2);
    const int y = load.getY() + 1;
    if (loadButton2->isVisible())
    {
        // For a 61 px row the card is 56 and the band 54 high. The first button takes 26 and the
        // second 27, placed from the bottom, which leaves a 1 px line between them.
        const int first = juce::jmin(bandHeight, 26);
        loadButton1->setBounds(load.getX(), y, load.getWidth(), first);
        const int second = juce::jmin(bandHeight - first, 27);
        loadButton2->setBounds(load.getX(), y + bandHeight - second, load.getWidth(), second);
    }
    else
    {
        const int inset = juce::jmin(load.getWidth(), 6);
        loadButton1->setBounds(load.getX() + inset, y, load.getWidth() - inset, bandHeight);
    }
}

template <typename T> bool QXVPrimaryRecordRow<T>::isUnderMouse() const
{
    return isMouseOver(true);
}

template <typename T> void QXVPrimaryRecordRow<T>::paint(juce::Graphics& g)
{
    ++paintCount;
    if (!backplate.getSource().isValid())
        backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Browser_Primary_Row_Backplate_2_png,
                                                   QXVBinaryData::Browser_Primary_Row_Backplate_2_pngSize));
    if (backplate.getSource().isValid() && !cardBounds.isEmpty())
        backplate.draw(g, cardBounds.toFloat());
    // A hidden player leaves its column empty, so a rounded grey bar stands in for the waveform.
    // Its insets of 15.5 and 24 px shrink to nothing in a small card.
    if (!player->isVisible())
    {
        const auto c = columns[1].toFloat();
        const juce::Rectangle<float> bar(c.getX() + 15.5f, c.getY() + 24.0f,
                                         juce::jmax(0.0f, c.getWidth() - 31.0f),
                                         juce::jmax(0.0f, c.getHeight() - 48.0f));
        g.setColour(QXVPalette::grey7);
        g.fillRoundedRectangle(bar, bar.getHeight() * 0.5f);
    }
    if (isUnderMouse() || this->selected)
    {
        g.setColour(juce::Colour(accent));
        const auto box = cardBounds.toFloat();
        g.drawRoundedRectangle(box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax(0.0f, box.getWidth() - 1.0f),
                               juce::jmax(0.0f, box.getHeight() - 1.0f), 8.5f, 1.0f);
    }
    // Cuts a column into a 10 px top margin, a 20 px line and a 14 px line, so title and key share
    // one height and subtitle and tempo another. Each cut is limited to the height that is left.
    auto lines = [](juce::Rectangle<int> column)
    {
        column.removeFromTop(juce::jmin(10, column.getHeight()));
        auto first = column.removeFromTop(juce::jmin(20, column.getHeight()));
        auto second = column.removeFromTop(juce::jmin(14, column.getHeight()));
        return std::pair<juce::Rectangle<int>, juce::Rectangle<int>>(first, second);
    };
    const auto [titleTop, titleBottom] = lines(columns[2]);
    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(textBright));
    g.drawText(getTitleLine(), titleTop, juce::Justification::centred, true);
    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(textDim));
    g.drawText(getSecondLine(), titleBottom, juce::Justification::centred, true);

    const auto [keyTop, keyBottom] = lines(columns[3]);
    // The text face lacks the sharp and flat signs: they come from the symbol face.
    auto key = makeTextWithAccidentals(getKeyLine(), QXVFonts::inter10().withExtraKerningFactor(0.08f),
                                       juce::Colour(textBright));
    key.setJustification(juce::Justification::centred);
    key.setWordWrap(juce::AttributedString::none);
    {
        // The key is an AttributedString without wrapping, so a long text could run into the
        // neighbouring columns; the clip stops it at its cell.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(keyTop);
        key.draw(g, keyTop.toFloat());
    }
    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(textDim));
    g.drawText(getTempoLine(), keyBottom, juce::Justification::centred, true);
}

template <typename T> void QXVPrimaryRecordRow<T>::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

template <typename T> void QXVPrimaryRecordRow<T>::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

template <typename T> void QXVPrimaryRecordRow<T>::mouseDown(const juce::MouseEvent& e)
{
    // Presses on the parts also arrive here through the listener, and the parts handle them
    // themselves. Without this test a press on the play button would reach the player a second
    // time.
    if (e.eventComponent != this)
        return;
    if (e.mods.isPopupMenu())
        showMenu(e.getPosition());
    else if (e.mods.isLeftButtonDown() && player->isVisible())
        player->mouseDown(e.getEventRelativeTo(player.get()));
    repaint();
}

template <typename T> void QXVPrimaryRecordRow<T>::showMenu(juce::Point<int> position)
{
    const auto& record = this->entry.record;
    if (record.uuid.empty())
        return;
    auto* content = backendContentOf<T>(getProcessorInterface());
    // Deleting needs content that is actually downloaded and not protected. Revealing is offered
    // only for user records that carry a path.
    const bool removable =
        record.downloaded && content != nullptr && !content->isProtectedFromRemoval(record.uuid);
    juce::PopupMenu menu;
    menu.addItem(1, "Delete content", removable);
    const bool reveal = !record.factory && !record.path.empty();
    if (reveal)
    {
        menu.addSeparator();
        menu.addItem(2, "Reveal file");
    }
    // The whole record is copied, because the row may show a different one when the menu answers,
    // and both actions must apply to the record that was clicked.
    const auto copy = record;
    juce::Component::SafePointer<QXVPrimaryRecordRow> self(this);
    QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this, position,
                          [self, copy](int chosen)
                          {
                              if (self == nullptr)
                                  return;
                              if (chosen == 2)
                                  QXVSiteLinks::revealInFileBrowser(juce::File(utf8(copy.path)));
                              else if (chosen == 1)
                                  if (auto* owner = backendContentOf<T>(self->getProcessorInterface()))
                                      owner->removeFromLibrary(copy);
                              self->repaint();
                          });
}

template <typename T> void QXVPrimaryRecordRow<T>::handleMessage(const QXVMessage* message)
{
    const auto& name = message->name;
    if (name == QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS)
    {
        const auto& uuid = this->entry.record.uuid;
        if (!uuid.empty() && message->value1.toString() == utf8(uuid) && !message->value3.isVoid() &&
            static_cast<int>(message->value3) == 0)
        {
            // recordChanged() is called directly because setRecord() with the row's own entry
            // would find no difference and return. For factory records the flag is then checked
            // against the file once more.
            this->entry.record.downloaded = true;
            recordChanged();
        }
    }
    else if (name == QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED)
    {
        updatePackFilterMode();
    }
    else
    {
        // The remaining messages all report something newly loaded into a target.
        updateLoadedHighlights();
    }
}

// ---------------------------------------------------------------- container

template <typename T>
QXVBrowserRowContainer<T>::QXVBrowserRowContainer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface),
      recordRow(std::make_unique<QXVPrimaryRecordRow<T>>(processorInterface))
{
    getShadow().setDrawingEnabled(false, false);
    addAndMakeVisible(*recordRow);
}

template <typename T> QXVBrowserRowContainer<T>::~QXVBrowserRowContainer()
{
    // The optional parts are released before the record row, in the reverse order of their
    // stacking in the code above.
    finalRow.reset();
    header.reset();
    packRow.reset();
    recordRow.reset();
}

// State 0 is the record alone, 1 adds a pack row below it, 2 a header above it and 3 both. Pack
// row and header are built when first needed and destroyed when the state no longer has them. A
// newly built one shows only its background until it is given a pack.
template <typename T> void QXVBrowserRowContainer<T>::setState(int newState)
{
    if (newState == state)
        return;
    state = newState;
    recordRow->setRowState(state);
    auto* processorInterface = getProcessorInterface();
    if (state == 1 || state == 3)
    {
        if (packRow == nullptr)
        {
            packRow =
                std::make_unique<QXVPackRowBase<T>>(processorInterface, QXVPackRowBase<T>::Mode::packRow);
            addAndMakeVisible(*packRow);
        }
    }
    else
    {
        packRow.reset();
    }
    if (state == 2 || state == 3)
    {
        if (header == nullptr)
        {
            header = std::make_unique<QXVPackRowBase<T>>(processorInterface, QXVPackRowBase<T>::Mode::header);
            addAndMakeVisible(*header);
        }
    }
    else
    {
        header.reset();
    }
    resized();
}

template <typename T>
void QXVBrowserRowContainer<T>::setEmptyState(bool empty, const QXVBackendSearchQueryData& query)
{
    // Only emptiness, page, page count and total count decide whether anything is rebuilt; other
    // differences in the query are ignored. The flag lets the first call through even if its
    // values equal the defaults.
    if (emptyStateSet && empty == listEmpty && query.page == lastQuery.page &&
        query.totalPages == lastQuery.totalPages && query.totalCount == lastQuery.totalCount)
        return;
    emptyStateSet = true;
    listEmpty = empty;
    lastQuery = query;
    // With an empty list the final row stands where the record row would be, so the record row is
    // hidden. The old final row is dropped in either case.
    recordRow->setVisible(!empty);
    finalRow.reset();
    if (empty)
    {
        finalRow = std::make_unique<QXVFinalRowComponent>(getProcessorInterface(),
                                                          QXVBrowserListKind<T>::finalRowNumber);
        addAndMakeVisible(*finalRow);
    }
    resized();
}

// Returns the part at the container's outer edge: the header if there is one, else the open pack
// row, else the record. The null checks fall back to the record row, which exists for the
// container's whole life.
template <typename T> QXVComponent& QXVBrowserRowContainer<T>::outermostPart()
{
    if ((state == 2 || state == 3) && header != nullptr)
        return *header;
    if (state == 1 && packRow != nullptr)
        return *packRow;
    return *recordRow;
}

template <typename T> void QXVBrowserRowContainer<T>::resized()
{
    const int w = getWidth(), h = getHeight();
    // The parts have fixed heights: record 61, pack row 122, header 183. State 1 therefore needs
    // 61 + 122 = 183, state 2 183 + 61 = 244 and state 3 366. In state 3 the record lies at 366 -
    // 183 = 183, right under the header, and the pack row at 366 - 122 = 244, right under the
    // record.
    switch (state)
    {
    case 1:
        recordRow->setBounds(0, 0, w, 61);
        break;
    case 3:
        recordRow->setBounds(0, h - 183, w, 61);
        break;
    default:
        recordRow->setBounds(0, h - 61, w, 61);
        break;
    }
    if (packRow != nullptr)
        packRow->setBounds(0, state == 3 ? h - 122 : 61, w, 122);
    if (header != nullptr)
        header->setBounds(0, 0, w, 183);
    if (finalRow != nullptr)
        finalRow->setBounds(0, h - 61, w, 61);
}

template <typename T> juce::String QXVBrowserRowContainer<T>::getRowTitle() const
{
    if (finalRow != nullptr)
        return QXVFinalRowComponent::text;
    return recordRow->getRowTitle();
}

// The template bodies live in this source file, so other units can link only against the types
// instantiated here. A new content type needs its own line for each class.
template class QXVPackRowBase<QXVDBSample>;
template class QXVPackRowBase<QXVDBWavetable>;
template class QXVPackRowBase<QXVDBPreset>;
template class QXVPackRowContainer<QXVDBSamplePack>;
template class QXVPackRowContainer<QXVDBWavetablePack>;
template class QXVPackRowContainer<QXVDBPresetPack>;
template class QXVRowPartialBase<QXVDBSample>;
template class QXVRowPartialBase<QXVDBWavetable>;
template class QXVRowPartialBase<QXVDBPreset>;
template class QXVBrowserLoadToButton<QXVDBSample>;
template class QXVBrowserLoadToButton<QXVDBWavetable>;
template class QXVBrowserLoadToButton<QXVDBPreset>;
template class QXVBrowserDownload<QXVDBSample>;
template class QXVBrowserDownload<QXVDBWavetable>;
template class QXVBrowserDownload<QXVDBPreset>;
template class QXVBrowserPreviewPlayer<QXVDBSample>;
template class QXVBrowserPreviewPlayer<QXVDBWavetable>;
template class QXVBrowserPreviewPlayer<QXVDBPreset>;
template class QXVPackImageButton<QXVDBSample>;
template class QXVPackImageButton<QXVDBWavetable>;
template class QXVPackImageButton<QXVDBPreset>;
template class QXVPrimaryRecordRow<QXVDBSample>;
template class QXVPrimaryRecordRow<QXVDBWavetable>;
template class QXVPrimaryRecordRow<QXVDBPreset>;
template class QXVBrowserRowContainer<QXVDBSample>;
template class QXVBrowserRowContainer<QXVDBWavetable>;
template class QXVBrowserRowContainer<QXVDBPreset>;
// The free function is instantiated explicitly for samples so that code outside this unit can link
// to it as well.
template std::vector<std::shared_ptr<QXVContentDownloadRequest<QXVDBSample>>>
getActiveContentDownloads<QXVDBSample>(QXVRequestManager*);
