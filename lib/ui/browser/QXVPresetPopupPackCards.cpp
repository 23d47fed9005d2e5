/*
 * Draws up to two preset packs as picture cards and moves a two-card window over a list of packs.
 * The strip starts a numbered pool job that searches, filters, sorts and asks for pictures; the
 * answer returns to the message thread, where the number decides whether it still counts. An
 * accepted list goes through layout into the cards, and a card works out its picture, badge place
 * and texts while it paints. The number and a lifetime token are shared with the jobs, so a newer
 * refresh or the strip's destruction makes a running job's answer worthless. A press on a card
 * narrows the browser's query first and then posts the messages that bring the browser up.
 */
#include "ui/browser/QXVPresetPopupPackCards.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVUtf8.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr QXVShadowLook::Look cardShadowStyle = QXVShadowLook::ElevationBlack4;
constexpr float cardCorner = 12.0f;
// Compared with value1 of PACK_SEARCH_RESULTS_CHANGED; a change of another kind leaves the strip
// as it is.
constexpr int presetPackKind = 2;
constexpr int exploreView = QXVMainPage::Explore;
constexpr int presetsTab = 2;
// Reaches past the card's left, top and bottom edges on purpose: of the 173 by 173 square, the
// card's outline leaves the part from x 0 to 117 and, on a 63 high card, a band 63 high. The
// painter has to clip before it draws this.
const juce::Rectangle<float> pictureArea{-56.0f, -55.0f, 173.0f, 173.0f};
const juce::Rectangle<float> markArea{0.0f, 11.0f, 110.0f, 40.0f};

QXVMessageManagerInterface* busOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getMessageManager() : nullptr;
}

// Both arrows are multi-byte UTF-8, so they go through fromUTF8; juce::String's plain constructor
// from a char pointer expects ASCII.
juce::String arrowText(bool hovered)
{
    return juce::String::fromUTF8(hovered ? "\xe2\x9f\xb6" : "\xe2\x86\x92");
}
} // namespace

//==============================================================================
QXVPresetPopupPackCard::QXVPresetPopupPackCard(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setCachedImageEnabled(*this, true);
    auto& shadow = getShadow();
    shadow.setStyle(cardShadowStyle);
    shadow.setDrawingEnabled(true, false);
    listenForMessage(QXVMessageNames::PACK_IMAGE_DOWNLOADED);

    badge = std::make_unique<QXVPresetCardBadge>(processorInterface);
    badge->setSizes(40, 60);
    // Added hidden. A card that still has its default record returns early from setPack and hands
    // the badge nothing, so the badge must not start out visible.
    addChildComponent(*badge);

    mark.setData(QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                 static_cast<size_t>(QXVBinaryData::Tessaly_Logo_No_Icon_svgSize));
}

QXVPresetPopupPackCard::~QXVPresetPopupPackCard()
{
    unlistenAll();
}

void QXVPresetPopupPackCard::setPack(const QXVDBPresetPack& newPack)
{
    // These five fields decide whether the card changes. A record that differs in some other field
    // is dropped here and the old copy stays, so a field that the card newly draws or uses has to
    // join this comparison. The early return also lets the strip call this at each layout without
    // causing repaints.
    if (newPack.uuid == pack.uuid && newPack.name == pack.name && newPack.factory == pack.factory &&
        newPack.recently_published == pack.recently_published &&
        newPack.recently_updated == pack.recently_updated)
        return;
    pack = newPack;
    badge->setPack(pack);
    repaint();
}

juce::File QXVPresetPopupPackCard::getImageFile() const
{
    // A user pack or a missing uuid gives the default File, which isImageUsable rejects. A
    // returned path says nothing about whether the picture has arrived; callers test that
    // separately.
    if (!pack.factory || pack.uuid.empty())
        return {};
    auto* processor = getProcessorInterface();
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    return manager != nullptr ? manager->getPresetAssetFile(stringFromUntrustedUtf8(pack.uuid), 2)
                              : juce::File();
}

bool QXVPresetPopupPackCard::isImageUsable(const juce::File& file)
{
    return file != juce::File() && file.existsAsFile() && file.getSize() > 0;
}

bool QXVPresetPopupPackCard::isHovered() const
{
    // The true argument counts the children too, so the card stays hovered while the pointer is
    // over the badge.
    return hoverOverride.has_value() ? *hoverOverride : isMouseOverOrDragging(true);
}

void QXVPresetPopupPackCard::setHoverOverride(std::optional<bool> hovered)
{
    hoverOverride = hovered;
    repaint();
}

juce::String QXVPresetPopupPackCard::getActionText() const
{
    // Built by the same rule as the last text in paint: the file's usability picks the words, the
    // hover state the arrow. The two must be changed together or this stops matching what is
    // drawn.
    return (isImageUsable(getImageFile()) ? "View In Explore " : "Browse Packs ") + arrowText(isHovered());
}

void QXVPresetPopupPackCard::resized()
{
    outline.clear();
    // Inset by half a pixel so that the one pixel stroke covers whole pixels: a 294 by 63 card
    // gets an outline from 0.5 to 293.5 and from 0.5 to 62.5. The lower limit of 0 keeps a card
    // without a size from producing negative lengths.
    outline.addRoundedRectangle(0.5f, 0.5f, juce::jmax(static_cast<float>(getWidth()) - 1.0f, 0.0f),
                                juce::jmax(static_cast<float>(getHeight()) - 1.0f, 0.0f), cardCorner);
    getShadow().setShadowPath(outline);
    // The x of 0 is provisional. The place depends on the width of the name, which paint measures,
    // and paint then moves the badge there.
    badge->setBounds(0, 13, 68, 16);
}

void QXVPresetPopupPackCard::paint(juce::Graphics& g)
{
    ++paintCount;
    const bool hovered = isHovered();
    const int w = getWidth();
    g.setColour(juce::Colour(fillColour));
    g.fillPath(outline);

    const auto file = getImageFile();
    const bool usable = isImageUsable(file);
    {
        // The clip is confined to this block: the picture is cut to the rounded shape, while the
        // outline stroked at the end keeps its outer half.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(outline);
        const auto picture = usable ? QXVEmbeddedImages::getFromFile(file) : juce::Image();
        // A file can exist and have bytes and still not decode, so the image is tested again here
        // and the mark takes its place.
        if (picture.isValid())
        {
            g.drawImage(picture, pictureArea, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            // The product's mark, centred, never larger than it is.
            mark.parseIfPending();
            if (const auto* drawable = mark.getDrawable())
            {
                const auto natural = drawable->getDrawableBounds();
                // The limit of 1 allows shrinking but no enlarging. A drawing of 220 by 40 gets
                // min(1, 110/220, 40/40) = 0.5 and becomes 110 by 20, centred in the area; one of
                // 50 by 20 keeps its size. The inner limits of 1 prevent a division by zero for an
                // empty drawing.
                const float scale =
                    juce::jmin(1.0f, markArea.getWidth() / juce::jmax(1.0f, natural.getWidth()),
                               markArea.getHeight() / juce::jmax(1.0f, natural.getHeight()));
                const auto box =
                    juce::Rectangle<float>(natural.getWidth() * scale, natural.getHeight() * scale)
                        .withCentre(markArea.getCentre());
                mark.drawWithin(g, box);
            }
        }
    }

    const auto name = stringFromUntrustedUtf8(pack.name);
    const auto nameFont = QXVFonts::inter12();
    const int nameWidth = static_cast<int>(std::ceil(nameFont.getStringWidthFloat(name)));
    // The badge starts 10 pixels after the name's end: a name 60 wide begins at 114, ends at 174
    // and puts the badge at 184.
    if (badge->getX() != nameWidth + badgeGap)
        badge->setTopLeftPosition(nameWidth + badgeGap, badge->getY());
    // On a card 294 wide, the 68 wide badge fits while the name is at most 100 wide: 100 + 124 +
    // 68 = 292. A longer name hides it and gets the room instead. Painting does not show it again;
    // that is left to the badge when it is next handed a pack.
    if (badge->getRight() > w - 2 && badge->isVisible())
        badge->setVisible(false);

    juce::Rectangle<int> nameArea;
    if (badge->isVisible())
    {
        // With the badge showing, the name's area runs from nameX to the badge, so it is 10 pixels
        // wider than the measured text. Without the badge the area is the text's width, cut off at
        // maxNameWidth, and a longer name is drawn with an ellipsis.
        const int x = juce::jmin(badge->getX(), nameX);
        nameArea = {x, 16, badge->getX() - x, 10};
    }
    else
    {
        nameArea = {nameX, 16, juce::jmin(nameWidth, maxNameWidth), 10};
    }
    g.setColour(juce::Colour(brightColour));
    g.setFont(nameFont);
    g.drawText(name, nameArea, juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(hovered ? brightColour : dimTextColour));
    g.setFont(QXVFonts::inter10());
    g.drawText((usable ? "View In Explore " : "Browse Packs ") + arrowText(hovered),
               juce::Rectangle<int>(nameX, 38, maxNameWidth, 8), juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(hovered ? brightColour : outlineColour));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

void QXVPresetPopupPackCard::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void QXVPresetPopupPackCard::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void QXVPresetPopupPackCard::mouseDown(const juce::MouseEvent&)
{
    openInBrowser();
}

void QXVPresetPopupPackCard::openInBrowser()
{
    auto* processor = getProcessorInterface();
    auto* bus = busOf(processor);
    const bool packShown = hasPack();
    if (packShown)
    {
        auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
        if (auto* search = manager != nullptr ? manager->getBrowserSearch<QXVDBPreset>() : nullptr)
        {
            // Starts from the current query, so the parts not set here survive. Favourites are
            // switched off because that filter could hide the pack's presets, and a cloud search
            // is kept for a factory pack but dropped for a user pack.
            auto query = search->getQuery();
            query.pack = stringFromUntrustedUtf8(pack.uuid);
            query.favoritesOnly = false;
            query.isCloudSearch = query.isCloudSearch && pack.factory;
            search->setQuery(query, true);
        }
    }
    // The query has been set by now, before the messages that show the browser. Without a bus the
    // press ends here, with the search already narrowed.
    if (bus == nullptr)
        return;
    bus->postMessage(QXVMessageNames::SHOW_VIEW, exploreView, {}, {}, {});
    // The second value is true when the card had no pack, which tells the receiver that the press
    // was not about one particular pack.
    bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, presetsTab, !packShown, {}, {});
    bus->postMessage(QXVMessageNames::HIDE_PRESET_VIEW, {}, {}, {}, {});
}

void QXVPresetPopupPackCard::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PACK_IMAGE_DOWNLOADED)
        repaint();
}

//==============================================================================
QXVPresetPopupPackCards::QXVPresetPopupPackCards(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    leftCard = std::make_unique<QXVPresetPopupPackCard>(processorInterface);
    rightCard = std::make_unique<QXVPresetPopupPackCard>(processorInterface);
    for (auto* card : {leftCard.get(), rightCard.get()})
    {
        addAndMakeVisible(*card);
        card->getShadow().setVisible(false);
    }

    // Shared by both arrows. The style is set before its colours and icon, since those are written
    // into the style object the button then holds.
    const auto makePageButton = [&](const char* icon, int size)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setClickingTogglesState(false);
        button->setStyle(QXVButtonLook::FlatSVG);
        button->setToggleable(false);
        if (auto* style = button->style.get())
        {
            style->colourOff = QXVPalette::grey4;
            style->colourOffOver = QXVPalette::grey6;
            style->icon = QXVSvg(icon, static_cast<size_t>(size));
        }
        return button;
    };
    previousPage =
        makePageButton(QXVBinaryData::Arrow_Icon_Left_Thin_svg, QXVBinaryData::Arrow_Icon_Left_Thin_svgSize);
    previousPage->onClick = [this] { pageBack(); };
    previousPage->setTooltip("Previous packs");
    addChildComponent(*previousPage);
    nextPage = makePageButton(QXVBinaryData::Arrow_Icon_Right_Thin_svg,
                              QXVBinaryData::Arrow_Icon_Right_Thin_svgSize);
    nextPage->onClick = [this] { pageForward(); };
    nextPage->setTooltip("Next packs");
    addAndMakeVisible(*nextPage);

    listenForMessage(QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED);
    // Has to stay last. Without a thread pool the refresh applies an empty list at once, inside
    // this constructor, and that touches both cards and both page buttons.
    refreshPacks();
}

QXVPresetPopupPackCards::~QXVPresetPopupPackCards()
{
    // Dropping the token makes the jobs' weak pointers expire, which their stop test sees at its
    // next call and the posted answer sees before it touches the strip.
    ownerToken.reset();
    unlistenAll();
}

std::vector<QXVDBPresetPack> QXVPresetPopupPackCards::orderForCards(std::vector<QXVDBPresetPack> found)
{
    // User packs go before sorting, so the order and the page count concern factory packs alone.
    found.erase(
        std::remove_if(found.begin(), found.end(), [](const QXVDBPresetPack& p) { return !p.factory; }),
        found.end());
    std::sort(found.begin(), found.end(),
              [](const QXVDBPresetPack& a, const QXVDBPresetPack& b)
              {
                  // Returning a's flag is a valid order just because the flags are known to differ
                  // at this point. For example, A without flags, B updated and C published come
                  // out as C, B, A.
                  if (a.recently_published != b.recently_published)
                      return a.recently_published;
                  if (a.recently_updated != b.recently_updated)
                      return a.recently_updated;
                  return a.name < b.name; // byte order; a prefix first
              });
    return found;
}

std::vector<QXVDBPresetPack> QXVPresetPopupPackCards::readPacks(QXVProcessorInterface* processor,
                                                                const std::function<bool()>& stop)
{
    // Runs on a pool thread when called from the job, so it is static and works from its
    // arguments, without touching the strip's members. A missing manager or search gives an empty
    // list, the same as a search that finds nothing.
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* search = database != nullptr ? database->getSearch() : nullptr;
    if (search == nullptr)
        return {};
    QXVBackendSearchQueryData query;
    query.isPackSearch = true;
    auto ordered = orderForCards(search->performLocalSearch<QXVDBPresetPack>(query, stop));
    // Checked before the pictures are requested, so that a refresh already overtaken does not ask
    // for them; the newer one will. An empty test function means the caller does not want to stop
    // early.
    if (stop && stop())
        return {};
    // A picture that is missing or empty is asked for (the request deletes
    // an empty one inside the factory folder first).
    for (const auto& pack : ordered)
        requestPresetPackImage(processor, pack, {});
    return ordered;
}

void QXVPresetPopupPackCards::refreshPacks()
{
    ++refreshesStarted;
    // Numbers start at 1. The counter lives in a shared pointer that the job copies, so the job
    // can still read it after the strip is gone.
    const uint64_t sequence = latestSequence->fetch_add(1) + 1;
    pending = true;
    auto* processor = getProcessorInterface();
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
    {
        // Goes through the same path as a job's answer, so the pending flag is cleared and the
        // cards are laid out without packs.
        applyPacks(sequence, {});
        return;
    }
    std::weak_ptr<const void> owner = ownerToken;
    auto latest = latestSequence;
    juce::Component::SafePointer<QXVPresetPopupPackCards> self(this);
    auto job = [processor, owner, latest, sequence, self]
    {
        // True once the strip is destroyed or a newer refresh has taken a number. The search gets
        // it too, so it can end early; the job repeats the test afterwards because a stopped
        // readPacks returns an empty list that must not be shown as a result.
        const auto stop = [owner, latest, sequence] { return owner.expired() || latest->load() != sequence; };
        if (stop())
            return;
        auto found = std::make_shared<std::vector<QXVDBPresetPack>>(readPacks(processor, stop));
        if (stop())
            return;
        juce::MessageManager::callAsync(
            [found, owner, self, sequence]
            {
                // This runs on the message thread, possibly long after it was posted, so lifetime
                // is tested again. The list is moved out of the shared vector, which this call is
                // the last to need.
                if (const auto alive = owner.lock(); alive != nullptr && self != nullptr)
                    self->applyPacks(sequence, std::move(*found));
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("Preset Pack Cards", std::move(job), 0), {}, {});
}

void QXVPresetPopupPackCards::applyPacks(uint64_t sequence, std::vector<QXVDBPresetPack> found)
{
    // If refresh 2 starts while 1 is running, answer 1 arrives with the counter at 2 and is
    // ignored; pending stays true until answer 2 comes.
    if (sequence != latestSequence->load())
        return; // an earlier refresh: a newer one is on its way
    pending = false;
    ++refreshesApplied;
    packs = std::move(found);
    firstShown = 0;
    updatePageButtons();
    // Called directly because the strip's size has not changed: the layout is also what hands the
    // packs to the cards.
    resized();
}

bool QXVPresetPopupPackCards::arePackImagesIncomplete() const
{
    // Comes first so that an empty list, for which the loop below would find nothing missing,
    // still asks for a refresh.
    if (packs.size() < 2)
        return true;
    auto* processor = getProcessorInterface();
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    if (manager == nullptr)
        return true;
    for (const auto& pack : packs)
        if (!QXVPresetPopupPackCard::isImageUsable(
                manager->getPresetPackImageFile(stringFromUntrustedUtf8(pack.uuid))))
            return true;
    return false;
}

void QXVPresetPopupPackCards::updatePageButtons()
{
    previousPage->setVisible(firstShown != 0);
    // The window moves by one pack. With five packs firstShown runs from 0 to 3, and at 3 the
    // cards show the last two. Adding 2 on the left avoids subtracting from an unsigned size,
    // which would wrap for fewer than two packs.
    nextPage->setVisible(firstShown + 2 < packs.size());
}

void QXVPresetPopupPackCards::pageForward()
{
    // Repeats the button's condition, since this is public and can be called while the button is
    // hidden.
    if (firstShown + 2 < packs.size())
        ++firstShown;
    updatePageButtons();
    resized();
}

void QXVPresetPopupPackCards::pageBack()
{
    if (firstShown > 0)
        --firstShown;
    updatePageButtons();
    resized();
}

void QXVPresetPopupPackCards::resized()
{
    const int w = getWidth(), h = getHeight();
    leftSlot = {32, 9, 294, 63};
    rightSlot = {340, 9, 294, 63};
    // Without a pack both cards stay at their slots, each with the logo and "Browse Packs".
    leftCard->setBounds(leftSlot);
    // Both indexes are checked against the size, so one pack fills the left card and gives the
    // right one a default record. After one step forward the cards hold packs 1 and 2.
    leftCard->setPack(firstShown < packs.size() ? packs[static_cast<size_t>(firstShown)] : QXVDBPresetPack());
    rightCard->setBounds(rightSlot);
    rightCard->setPack(firstShown + 1 < packs.size() ? packs[static_cast<size_t>(firstShown + 1)]
                                                     : QXVDBPresetPack());
    // Centred 16 pixels from the strip's edge at half its height, so an arrow covers 18 pixels,
    // from 7 to 25, and stays clear of the left card at 32.
    previousPage->setBounds(juce::Rectangle<int>(18, 40).withCentre({16, h / 2}));
    nextPage->setBounds(juce::Rectangle<int>(18, 40).withCentre({w - 16, h / 2}));
}

void QXVPresetPopupPackCards::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED &&
        static_cast<int>(message->value1) == presetPackKind)
        refreshPacks();
}
